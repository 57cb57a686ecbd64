// SPDX-License-Identifier: GPL-3.0-or-later
// The typing test in the main window: identification and start, the evaluation of
// every key, the clock, the end of a test and the figures of the results frame.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/exam_text.h"
#include "core/keystroke.h"
#include "core/numeric.h"
#include "core/results_document.h"
#include "core/scoring.h"
#include "core/version.h"
#include "widgets/reference_view.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {

const QColor kFondoNormal(255, 255, 255);
const QColor kFondoError(255, 192, 192);

// The label colours are kept as the colour numbers the settings of old used
// (0xBBGGRR) and converted where they are set.
const QString kColorError = QStringLiteral("999");
const QString kColorNormal = QStringLiteral("0");

QColor colorDeNumero(const QString &numero)
{
    const int bgr = numero.toInt();
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void ponerColor(QLabel *label, const QString &numero)
{
    const QColor color = colorDeNumero(numero);
    if (label->palette().color(QPalette::WindowText) != color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
}

// The number a limit field holds: digits only, as its validator lets in. Empty when
// the field holds no number at all.
std::optional<std::int16_t> numeroDeCampo(const QLineEdit *campo)
{
    const QString t = campo->text().trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || t.isEmpty()) {
        return std::nullopt;
    }
    return numeric::saturateToInt16(n);
}

scoring::Inputs entradas(const ExamState &s, const ExamSettings &a)
{
    scoring::Inputs e;
    e.hits = s.hits;
    e.errors = s.errors;
    e.seconds = s.seconds;
    e.minimumToScore = s.minimumToScore;
    e.minimumToPass = s.minimumToPass;
    e.maximum = s.maximum;
    e.accuracyToPass = s.accuracyToPass;
    e.gradeMinimum = a.gradeMinimum;
    e.gradePass = a.gradePass;
    e.gradeMaximum = a.gradeMaximum;
    return e;
}

} // namespace

void frm_principal::enabledCmdIniciar()
{
    cmdIniciar->setEnabled((MaskDNI->text().size() >= 7 && MaskNombre->text().size() >= 1) ||
                           m_settings.entrenamiento);
}

void frm_principal::MaskDNI_KeyPress(int &KeyAscii)
{
    if (KeyAscii == keystroke::kEnter) {
        KeyAscii = 0;
        if (MaskNombre->isEnabled() && MaskNombre->isVisible()) {
            MaskNombre->setFocus(Qt::OtherFocusReason);
        }
    }
}

void frm_principal::formatearTexto()
{
    QFont fuente(m_settings.fuente_tipo);
    fuente.setPointSizeF(exam_settings::fontSize(m_settings.fuente_tam, QLocale()));
    fuente.setBold(m_settings.fuente_negrita);
    texto->setFont(fuente);
    // The whole text black and without emphasis: the typed mark is removed.
    texto->marcarHasta(0);
}

void frm_principal::cmdIniciar_Click()
{
    // 1. A blank view (nothing but spaces) gets the configured exam text.
    if (textoTexto().remove(u' ').isEmpty()) {
        cargarTextoExamen();
    }

    // 2. The limits in force come from the fields, not from the settings.
    m_state.timeMinutes = numeric::saturateToInt16(numeric::parseLeadingNumber(maskTiempo->text()));
    const auto minimo = numeroDeCampo(MaskPuntMin);
    const auto aprobado = numeroDeCampo(MaskPuntApr);
    const auto maximo = numeroDeCampo(MaskPuntMax);
    const auto exactitud = numeroDeCampo(txtExactitud);
    m_state.minimumToScore = minimo.value_or(0);
    m_state.minimumToPass = aprobado.value_or(0);
    m_state.maximum = maximo.value_or(0);
    m_state.accuracyToPass = exactitud.value_or(0);

    // 3. The checks, in order; the first that fails ends the start.
    const auto rechazar = [this](const QString &text, QWidget *foco) {
        mensaje(text);
        if (foco) {
            foco->setFocus(Qt::OtherFocusReason);
        }
    };
    if (!m_settings.entrenamiento && MaskDNI->text().isEmpty()) {
        return rechazar(QStringLiteral("Debe introducir su D.N.I."), MaskDNI);
    }
    if (!m_settings.entrenamiento && MaskNombre->text().isEmpty()) {
        return rechazar(QStringLiteral("Debe introducir su Nombre."), MaskNombre);
    }
    // The D.N.I. becomes part of the results file's name.
    if (const auto problema = results_document::dniProblem(MaskDNI->text())) {
        return rechazar(*problema, MaskDNI);
    }
    if (textoTexto().isEmpty()) {
        return rechazar(QStringLiteral("No hay ningún texto para escribir"), nullptr);
    }
    if (m_state.timeMinutes == 0) {
        return rechazar(QStringLiteral("Debe especificar el tiempo máximo en minutos."),
                        maskTiempo);
    }
    const std::pair<const std::optional<std::int16_t> &, QLineEdit *> campos[] = {
        {minimo, MaskPuntMin},
        {aprobado, MaskPuntApr},
        {maximo, MaskPuntMax},
        {exactitud, txtExactitud}};
    const QString nombresCampo[] = {
        QStringLiteral("Debe indicar un número en «Mínimo para puntuar»."),
        QStringLiteral("Debe indicar un número en «Aprobado»."),
        QStringLiteral("Debe indicar un número en «Nota Máxima»."),
        QStringLiteral("Debe indicar un número en «Porcentaje mínimo de exactitud»."),
    };
    for (size_t i = 0; i < std::size(campos); ++i) {
        if (!campos[i].first) {
            return rechazar(nombresCampo[i], campos[i].second);
        }
    }
    if (m_state.minimumToScore >= m_state.minimumToPass) {
        return rechazar(
            QStringLiteral("El mínimo para puntuar debe ser inferior al mínimo para aprobar."),
            MaskPuntMin);
    }
    if (m_state.minimumToPass >= m_state.maximum) {
        return rechazar(
            QStringLiteral("El mínimo para aprobar debe ser inferior a la nota máxima."),
            MaskPuntMin);
    }

    if (!permitirRepetirPrueba()) {
        return;
    }

    // 4. Arm the test.
    formatearTexto();
    m_state.stopped = false;
    m_state.hits = 0;
    m_state.errors = 0;
    m_state.seconds = 0;
    m_state.firstKeyMs.reset();
    m_state.lastLine = 0;
    m_state.expectedText = textoTexto();
    m_state.initialText = m_state.expectedText;
    // Six line breaks below the text keep the look-ahead scrolling inside the view.
    ponerTextoTexto(m_state.initialText + QStringLiteral("\r\n").repeated(6));
    textoact->clear();
    m_state.typedText.clear();
    m_posMarca = 0;
    texto->ponerFondo(kFondoNormal);
    texto->setFocus(Qt::OtherFocusReason);
    texto->moveCursor(QTextCursor::Start);
    texto->verticalScrollBar()->setValue(0);
    text_lines::ensureLayout(texto);

    for (QLineEdit *campo :
         {txtAciertos, txtErrores, txtTecleadurasmin, txtTiempoTotalmin, txtTiempoTotalSeg}) {
        campo->clear();
    }
    for (QLabel *label : {lblPuntuacion, lblError, lblNota, lblPorcExact, lblNotaExactitud}) {
        label->clear();
    }
    m_state.lastCorrect = false;
    texto->setReadOnly(true);
    for (QWidget *w : std::initializer_list<QWidget *>{maskTiempo, MaskPuntMin, MaskPuntApr,
                                                       MaskPuntMax, txtExactitud, cmdIniciar}) {
        w->setEnabled(false);
    }
    mnu_imprimir->setEnabled(false);
    ponerComandosTexto(false);
    cmdDetener->setEnabled(true);
    MaskNombre->setEnabled(false);
    MaskDNI->setEnabled(false);
    lblError->setText(QStringLiteral("¡La prueba inicia en cuanto pulse una tecla!"));
    textoact->setEnabled(true);
    textoact->setFocus(Qt::OtherFocusReason);
}

void frm_principal::textoact_KeyDown(int &KeyCode, int Shift)
{
    if (!Timer1->isActive()) {
        m_state.firstKeyMs = m_reloj();
        Timer1->start();
        lblError->clear();
    } else if (finSiTiempoCumplido()) {
        // The tick that would have ended the test is late: the key comes after the
        // end of time and is not judged.
        KeyCode = 0;
        return;
    }
    if (keystroke::isDiscardedKeyDown(KeyCode, Shift)) {
        KeyCode = 0;
    }
}

void frm_principal::textoact_KeyPress(int &KeyAscii)
{
    const int code = KeyAscii;
    if (!keystroke::isRight(m_state.expectedText, m_state.typedText.size(), code)) {
        m_seam.beep();
        ponerColor(lblError, kColorError);
        lblError->setText(QStringLiteral("¡¡¡ ERROR !!!"));
        texto->ponerFondo(kFondoError);
        if (m_state.lastCorrect) {
            m_state.lastCorrect = false;
            m_state.errors = keystroke::saturatedAdd(m_state.errors, 1);
        }
        KeyAscii = 0;
        return;
    }

    m_state.lastCorrect = true;
    m_state.hits = keystroke::saturatedAdd(m_state.hits, keystroke::hitWeight(code));
    ponerColor(lblError, kColorNormal);
    texto->ponerFondo(kFondoNormal);
    if (code == keystroke::kEnter) {
        m_state.typedText.append(u"\r\n");
    } else {
        m_state.typedText.append(ansi_codec::charOf(code));
    }
    ++m_posMarca;
    marcarTextoEscrito();
    lblError->clear();
    textoact->setFocus(Qt::OtherFocusReason);

    if (m_state.typedText.size() == m_state.expectedText.size()) {
        // The box must hold the whole text before the results file is written.
        textoact->appendAccepted(code);
        KeyAscii = 0;
        finalizarPrueba();
        mensaje(QStringLiteral("Texto completado"));
    }
}

void frm_principal::marcarTextoEscrito()
{
    const int linea = text_lines::lineOfDocumentPosition(texto, m_posMarca);
    if (linea > 5 && linea != m_state.lastLine) {
        // Bring the line two below the current one into view, once per new line. The
        // cursor goes to its start without selecting anything: a selection would stay
        // highlighted in the view for the rest of the test.
        const int inicio = text_lines::documentLineStart(texto, linea + 2);
        if (inicio >= 0) {
            QTextCursor cursor(texto->document());
            cursor.setPosition(inicio);
            texto->setTextCursor(cursor);
            texto->ensureCursorVisible();
        }
        m_state.lastLine = numeric::saturateToInt16(linea);
    }
    texto->marcarHasta(m_posMarca, text_lines::documentLineStart(texto, linea));
}

// The tick only wakes the window: the seconds come from the clock, so a tick that
// comes late, or several that never came, neither give nor take time.
void frm_principal::Timer1_Timer()
{
    if (!finSiTiempoCumplido() && m_settings.entrenamiento) {
        mostrarResultados();
    }
}

void frm_principal::leerReloj()
{
    if (m_state.firstKeyMs) {
        m_state.seconds = exam_clock::seconds(*m_state.firstKeyMs, m_reloj(), m_state.timeMinutes);
    }
}

// Ends the test when its clock has reached the time limit; true when it did.
bool frm_principal::finSiTiempoCumplido()
{
    leerReloj();
    if (!exam_clock::timeIsUp(m_state.seconds, m_state.timeMinutes)) {
        return false;
    }
    finalizarPrueba();
    mensaje(QStringLiteral("Finalizó el tiempo"));
    return true;
}

void frm_principal::cmdDetener_Click()
{
    m_state.stopped = true;
    cmdDetener->setEnabled(false);
    finalizarPrueba();
    mensaje(QStringLiteral("Detenido por el usuario."));
}

void frm_principal::finalizarPrueba()
{
    leerReloj();
    m_state.firstKeyMs.reset();
    Timer1->stop();
    cmdDetener->setEnabled(false);
    ponerTextoTexto(m_state.initialText);
    texto->ponerFondo(kFondoNormal);
    textoact->setEnabled(false);
    mnu_imprimir->setEnabled(!m_state.stopped);
    lblError->clear();
    mostrarResultados();
    calcularNotas();
    FrameResultados->setVisible(true);
    grabarResultados();

    if (m_settings.entrenamiento) {
        formatearTexto();
        texto->setReadOnly(false);
        ponerTextoTexto(m_state.initialText);
        texto->moveCursor(QTextCursor::Start);
        ponerComandosTexto(true);
        cmdIniciar->setEnabled(true);
        for (QLineEdit *campo : {maskTiempo, MaskPuntMin, MaskPuntApr, MaskPuntMax, txtExactitud}) {
            campo->setEnabled(m_settings.entrenamiento);
        }
        ponerColor(lblError, kColorError);
    }
}

void frm_principal::mostrarResultados()
{
    const scoring::CounterTexts t = scoring::counterTexts(entradas(m_state, m_settings), QLocale());
    txtAciertos->setText(t.aciertos);
    txtErrores->setText(t.errores);
    txtTiempoTotalmin->setText(t.minutos);
    if (t.aciertosPorMinuto) {
        txtTecleadurasmin->setText(*t.aciertosPorMinuto);
    }
    txtTiempoTotalSeg->setText(t.segundos);
    lblPuntuacion->setText(t.tecleadurasExactas);
}

void frm_principal::calcularNotas()
{
    const scoring::GradeTexts t =
        scoring::gradeTexts(scoring::grades(entradas(m_state, m_settings)), QLocale());
    lblNota->setText(t.velocidad);
    lblPorcExact->setText(t.porcentaje);
    lblNotaExactitud->setText(t.exactitud);
    lblNotaFinal->setText(t.final);
}

// A paste into the reference view (an editor in training mode, outside a test) may
// not make it longer than an exam text file the program opens: such a text could
// not be opened again once saved, and a paragraph of megabytes makes every edit slow.
bool frm_principal::texto_Pegar(qsizetype longitud)
{
    if (longitud <= exam_text::kMaxBytes) {
        return true;
    }
    mensaje(QStringLiteral("No se ha pegado: el texto pasaría de 1 MB, lo más que puede tener "
                           "un texto de examen."),
            MessageIcon::Exclamation);
    return false;
}

// A test runs (armed or under way) exactly while the typing box is enabled and the
// reference view is locked.
bool frm_principal::pruebaEnCurso() const
{
    return textoact->isEnabled() && texto->isReadOnly();
}
