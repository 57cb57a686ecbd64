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

puntuacion::Entradas entradas(const ExamState &s, const ExamSettings &a)
{
    puntuacion::Entradas e;
    e.iAciertos = s.iAciertos;
    e.iErrores = s.iErrores;
    e.iSegundos = s.iSegundos;
    e.iMinPuntuar = s.iMinPuntuar;
    e.iMinAprobar = s.iMinAprobar;
    e.iMaximo = s.iMaximo;
    e.iExactitudAprobado = s.iExactitudAprobado;
    e.puntuacion_minimo = a.puntuacion_minimo;
    e.puntuacion_aprobado = a.puntuacion_aprobado;
    e.puntuacion_maximo = a.puntuacion_maximo;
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
    if (KeyAscii == tecla::kEnter) {
        KeyAscii = 0;
        if (MaskNombre->isEnabled() && MaskNombre->isVisible()) {
            MaskNombre->setFocus(Qt::OtherFocusReason);
        }
    }
}

void frm_principal::formatearTexto()
{
    QFont fuente(m_settings.fuente_tipo);
    fuente.setPointSizeF(ajustes::tamanoFuente(m_settings.fuente_tam, QLocale()));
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
    m_state.iTiempoMaximo =
        numeric::saturateToInt16(numeric::parseLeadingNumber(maskTiempo->text()));
    const auto minimo = numeroDeCampo(MaskPuntMin);
    const auto aprobado = numeroDeCampo(MaskPuntApr);
    const auto maximo = numeroDeCampo(MaskPuntMax);
    const auto exactitud = numeroDeCampo(txtExactitud);
    m_state.iMinPuntuar = minimo.value_or(0);
    m_state.iMinAprobar = aprobado.value_or(0);
    m_state.iMaximo = maximo.value_or(0);
    m_state.iExactitudAprobado = exactitud.value_or(0);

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
    if (const auto problema = resultados::problemaDni(MaskDNI->text())) {
        return rechazar(*problema, MaskDNI);
    }
    if (textoTexto().isEmpty()) {
        return rechazar(QStringLiteral("No hay ningún texto para escribir"), nullptr);
    }
    if (m_state.iTiempoMaximo == 0) {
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
    if (m_state.iMinPuntuar >= m_state.iMinAprobar) {
        return rechazar(
            QStringLiteral("El mínimo para puntuar debe ser inferior al mínimo para aprobar."),
            MaskPuntMin);
    }
    if (m_state.iMinAprobar >= m_state.iMaximo) {
        return rechazar(
            QStringLiteral("El mínimo para aprobar debe ser inferior a la nota máxima."),
            MaskPuntMin);
    }

    if (!permitirRepetirPrueba()) {
        return;
    }

    // 4. Arm the test.
    formatearTexto();
    m_state.bDetenido = false;
    m_state.iAciertos = 0;
    m_state.iErrores = 0;
    m_state.iSegundos = 0;
    m_state.msPrimeraTecla.reset();
    m_state.iUltimaLinea = 0;
    m_state.sTextoEsperado = textoTexto();
    m_state.sTextoInicial = m_state.sTextoEsperado;
    // Six line breaks below the text keep the look-ahead scrolling inside the view.
    ponerTextoTexto(m_state.sTextoInicial + QStringLiteral("\r\n").repeated(6));
    textoact->clear();
    m_state.sTextoEscrito.clear();
    m_posMarca = 0;
    texto->ponerFondo(kFondoNormal);
    texto->setFocus(Qt::OtherFocusReason);
    texto->moveCursor(QTextCursor::Start);
    texto->verticalScrollBar()->setValue(0);
    Utiles::asegurarMaquetacion(texto);

    for (QLineEdit *campo :
         {txtAciertos, txtErrores, txtTecleadurasmin, txtTiempoTotalmin, txtTiempoTotalSeg}) {
        campo->clear();
    }
    for (QLabel *label : {lblPuntuacion, lblError, lblNota, lblPorcExact, lblNotaExactitud}) {
        label->clear();
    }
    m_state.bUltimaCorrecta = false;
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
        m_state.msPrimeraTecla = m_reloj();
        Timer1->start();
        lblError->clear();
    } else if (finSiTiempoCumplido()) {
        // The tick that would have ended the test is late: the key comes after the
        // end of time and is not judged.
        KeyCode = 0;
        return;
    }
    if (tecla::teclaDescartada(KeyCode, Shift)) {
        KeyCode = 0;
    }
}

void frm_principal::textoact_KeyPress(int &KeyAscii)
{
    const int code = KeyAscii;
    if (!tecla::esCorrecta(m_state.sTextoEsperado, m_state.sTextoEscrito.size(), code)) {
        m_seam.beep();
        ponerColor(lblError, kColorError);
        lblError->setText(QStringLiteral("¡¡¡ ERROR !!!"));
        texto->ponerFondo(kFondoError);
        if (m_state.bUltimaCorrecta) {
            m_state.bUltimaCorrecta = false;
            m_state.iErrores = tecla::sumaAcotada(m_state.iErrores, 1);
        }
        KeyAscii = 0;
        return;
    }

    m_state.bUltimaCorrecta = true;
    m_state.iAciertos = tecla::sumaAcotada(m_state.iAciertos, tecla::pesoAcierto(code));
    ponerColor(lblError, kColorNormal);
    texto->ponerFondo(kFondoNormal);
    if (code == tecla::kEnter) {
        m_state.sTextoEscrito.append(u"\r\n");
    } else {
        m_state.sTextoEscrito.append(ansi::charOf(code));
    }
    ++m_posMarca;
    marcarTextoEscrito();
    lblError->clear();
    textoact->setFocus(Qt::OtherFocusReason);

    if (m_state.sTextoEscrito.size() == m_state.sTextoEsperado.size()) {
        // The box must hold the whole text before the results file is written.
        textoact->appendAccepted(code);
        KeyAscii = 0;
        finalizarPrueba();
        mensaje(QStringLiteral("Texto completado"));
    }
}

void frm_principal::marcarTextoEscrito()
{
    const int linea = Utiles::lineaDePosicionDocumento(texto, m_posMarca);
    if (linea > 5 && linea != m_state.iUltimaLinea) {
        // Bring the line two below the current one into view, once per new line. The
        // cursor goes to its start without selecting anything: a selection would stay
        // highlighted in the view for the rest of the test.
        const int inicio = Utiles::inicioLineaDocumento(texto, linea + 2);
        if (inicio >= 0) {
            QTextCursor cursor(texto->document());
            cursor.setPosition(inicio);
            texto->setTextCursor(cursor);
            texto->ensureCursorVisible();
        }
        m_state.iUltimaLinea = numeric::saturateToInt16(linea);
    }
    texto->marcarHasta(m_posMarca, Utiles::inicioLineaDocumento(texto, linea));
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
    if (m_state.msPrimeraTecla) {
        m_state.iSegundos =
            reloj::segundos(*m_state.msPrimeraTecla, m_reloj(), m_state.iTiempoMaximo);
    }
}

// Ends the test when its clock has reached the time limit; true when it did.
bool frm_principal::finSiTiempoCumplido()
{
    leerReloj();
    if (!reloj::tiempoCumplido(m_state.iSegundos, m_state.iTiempoMaximo)) {
        return false;
    }
    finalizarPrueba();
    mensaje(QStringLiteral("Finalizó el tiempo"));
    return true;
}

void frm_principal::cmdDetener_Click()
{
    m_state.bDetenido = true;
    cmdDetener->setEnabled(false);
    finalizarPrueba();
    mensaje(QStringLiteral("Detenido por el usuario."));
}

void frm_principal::finalizarPrueba()
{
    leerReloj();
    m_state.msPrimeraTecla.reset();
    Timer1->stop();
    cmdDetener->setEnabled(false);
    ponerTextoTexto(m_state.sTextoInicial);
    texto->ponerFondo(kFondoNormal);
    textoact->setEnabled(false);
    mnu_imprimir->setEnabled(!m_state.bDetenido);
    lblError->clear();
    mostrarResultados();
    calcularNotas();
    FrameResultados->setVisible(true);
    grabarResultados();

    if (m_settings.entrenamiento) {
        formatearTexto();
        texto->setReadOnly(false);
        ponerTextoTexto(m_state.sTextoInicial);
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
    const puntuacion::TextosContadores t =
        puntuacion::contadores(entradas(m_state, m_settings), QLocale());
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
    const puntuacion::TextosNotas t =
        puntuacion::textos(puntuacion::calcular(entradas(m_state, m_settings)), QLocale());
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
    if (longitud <= examtext::kMaxBytes) {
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
