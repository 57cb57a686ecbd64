// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls and menu, and what happens when it loads, becomes
// active and unloads.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/numeric.h"
#include "core/password/admin_password.h"
#include "core/settings_location.h"
#include "core/version.h"
#include "widgets/context_menu_block.h"
#include "widgets/reference_view.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *etiqueta(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *campoNumerico(const char *name, int digits, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(digits);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(64);
    return edit;
}

QLineEdit *cajaResultado(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(90);
    return edit;
}

QLabel *valorResultado(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    return label;
}

// A small keyboard drawn in code, so the program needs no image file.
QPixmap dibujoTeclado()
{
    QPixmap pixmap(64, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 2));
    p.setBrush(QColor(225, 232, 245));
    p.drawRoundedRect(QRectF(2, 4, 60, 32), 5, 5);
    p.setBrush(QColor(40, 60, 110));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 8 - row; ++col) {
            p.drawRect(QRectF(8 + row * 3 + col * 6.2, 9 + row * 7, 4, 4));
        }
    }
    p.drawRect(QRectF(20, 30, 24, 3));
    return pixmap;
}

// The time field holds two digits and the others three. A setting that fits is shown
// as read ("050" stays "050", and the results file copies it); one that does not fit
// shows as the largest value its field holds; a text that is no whole number leaves
// the field empty, so that starting a test names the field to fill in.
QString paraCampo(const QString &value, int digits)
{
    const bool cabe =
        !value.isEmpty() && value.size() <= digits &&
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (cabe) {
        return value;
    }
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok) {
        return {};
    }
    const int top = digits == 2 ? 99 : 999;
    return QString::number(std::clamp(n, 0, top));
}

} // namespace

frm_principal::frm_principal(Seam &seam, const QString &programDir, QWidget *parent,
                             const QString &settingsFile)
    : QMainWindow(parent), m_seam(seam), m_programDir(programDir), m_sINIFile(settingsFile)
{
    setObjectName(QStringLiteral("frm_principal"));
    setWindowTitle(QStringLiteral("Examen de mecanografía de Auxiliar Administrativo"));
    crearControles();
    crearMenu();
    Form_Load();
}

frm_principal::~frm_principal()
{
    if (!m_descargado) {
        Form_Unload();
    }
}

void frm_principal::crearControles()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    texto = new ReferenceView(central);
    texto->setObjectName(QStringLiteral("texto"));
    Label10 = etiqueta("Label10", QStringLiteral("TEXTO"), central);
    QFont heading = Label10->font();
    heading.setBold(true);
    Label10->setFont(heading);
    textoact = new TypingBox(central);
    textoact->setObjectName(QStringLiteral("textoact"));

    Label16 = etiqueta("Label16", QStringLiteral("D.N.I.:"), central);
    MaskDNI = new QLineEdit(central);
    MaskDNI->setObjectName(QStringLiteral("MaskDNI"));
    MaskDNI->setMaxLength(20);
    Label17 = etiqueta("Label17", QStringLiteral("Nombre y Apellidos:"), central);
    MaskNombre = new QLineEdit(central);
    MaskNombre->setObjectName(QStringLiteral("MaskNombre"));
    MaskNombre->setMaxLength(80);
    Label16->setBuddy(MaskDNI);
    Label17->setBuddy(MaskNombre);

    cmdIniciar = new QPushButton(QStringLiteral("&Iniciar"), central);
    cmdIniciar->setObjectName(QStringLiteral("cmdIniciar"));
    cmdDetener = new QPushButton(QStringLiteral("&Detener"), central);
    cmdDetener->setObjectName(QStringLiteral("cmdDetener"));
    lblError = etiqueta("lblError", QString(), central);
    lblError->setMinimumHeight(24);
    QFont statusFont = lblError->font();
    statusFont.setBold(true);
    lblError->setFont(statusFont);

    Frame3 = new QGroupBox(QStringLiteral("Tiempo"), central);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    maskTiempo = campoNumerico("maskTiempo", 2, Frame3);
    label1 = etiqueta("label1", QStringLiteral("Minutos:"), Frame3);
    auto *l3 = new QHBoxLayout(Frame3);
    l3->addWidget(label1);
    l3->addWidget(maskTiempo);

    Frame2 = new QGroupBox(QStringLiteral("Exactitud"), central);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    txtExactitud = campoNumerico("txtExactitud", 3, Frame2);
    Label15 = etiqueta("Label15", QStringLiteral("Porcentaje mínimo de exactitud:"), Frame2);
    auto *l2 = new QHBoxLayout(Frame2);
    l2->addWidget(Label15);
    l2->addWidget(txtExactitud);

    Frame1 = new QGroupBox(
        QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"), central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    MaskPuntMin = campoNumerico("MaskPuntMin", 3, Frame1);
    Label14 = etiqueta("Label14", QStringLiteral("Mínimo para puntuar:"), Frame1);
    MaskPuntApr = campoNumerico("MaskPuntApr", 3, Frame1);
    Label12 = etiqueta("Label12", QStringLiteral("Aprobado:"), Frame1);
    MaskPuntMax = campoNumerico("MaskPuntMax", 3, Frame1);
    Label13 = etiqueta("Label13", QStringLiteral("Nota Máxima:"), Frame1);
    auto *l1 = new QGridLayout(Frame1);
    l1->addWidget(Label14, 0, 0);
    l1->addWidget(MaskPuntMin, 0, 1);
    l1->addWidget(Label12, 1, 0);
    l1->addWidget(MaskPuntApr, 1, 1);
    l1->addWidget(Label13, 2, 0);
    l1->addWidget(MaskPuntMax, 2, 1);

    FrameResultados = new QGroupBox(central);
    FrameResultados->setObjectName(QStringLiteral("FrameResultados"));
    txtAciertos = cajaResultado("txtAciertos", FrameResultados);
    txtErrores = cajaResultado("txtErrores", FrameResultados);
    txtTecleadurasmin = cajaResultado("txtTecleadurasmin", FrameResultados);
    txtTiempoTotalmin = cajaResultado("txtTiempoTotalmin", FrameResultados);
    txtTiempoTotalSeg = cajaResultado("txtTiempoTotalSeg", FrameResultados);
    txtTiempoTotalmin->setMaximumWidth(48);
    txtTiempoTotalSeg->setMaximumWidth(48);
    Label2 = etiqueta("Label2", QStringLiteral(" Aciertos "), FrameResultados);
    Label3 = etiqueta("Label3", QStringLiteral(" Errores "), FrameResultados);
    Label4 = etiqueta("Label4", QStringLiteral(" Aciertos/Min. "), FrameResultados);
    Label5 = etiqueta("Label5", QStringLiteral(" Tiempo "), FrameResultados);
    Label7 = etiqueta("Label7", QStringLiteral("min."), FrameResultados);
    Label8 = etiqueta("Label8", QStringLiteral("seg."), FrameResultados);
    lblPuntuacion = valorResultado("lblPuntuacion", FrameResultados);
    lblNota = valorResultado("lblNota", FrameResultados);
    lblPorcExact = valorResultado("lblPorcExact", FrameResultados);
    lblNotaExactitud = valorResultado("lblNotaExactitud", FrameResultados);
    lblNotaFinal = valorResultado("lblNotaFinal", FrameResultados);
    Label9 = etiqueta("Label9", QStringLiteral(" Teclead. exactas/Min. "), FrameResultados);
    Label11 = etiqueta("Label11", QStringLiteral(" Nota Velocidad"), FrameResultados);
    Label20 = etiqueta("Label20", QStringLiteral(" % Exactitud"), FrameResultados);
    Label18 = etiqueta("Label18", QStringLiteral(" Nota Exactitud"), FrameResultados);
    Label21 = etiqueta("Label21", QStringLiteral(" Nota Total"), FrameResultados);
    QFont finalFont = lblNotaFinal->font();
    finalFont.setBold(true);
    lblNotaFinal->setFont(finalFont);
    Label21->setFont(finalFont);

    auto *lr = new QGridLayout(FrameResultados);
    lr->addWidget(Label2, 0, 0);
    lr->addWidget(txtAciertos, 0, 1, 1, 3);
    lr->addWidget(Label3, 1, 0);
    lr->addWidget(txtErrores, 1, 1, 1, 3);
    lr->addWidget(Label4, 2, 0);
    lr->addWidget(txtTecleadurasmin, 2, 1, 1, 3);
    lr->addWidget(Label5, 3, 0);
    auto *tiempo = new QHBoxLayout;
    tiempo->addWidget(txtTiempoTotalmin);
    tiempo->addWidget(Label7);
    tiempo->addWidget(txtTiempoTotalSeg);
    tiempo->addWidget(Label8);
    tiempo->addStretch();
    lr->addLayout(tiempo, 3, 1, 1, 3);
    lr->addWidget(Label9, 4, 0);
    lr->addWidget(lblPuntuacion, 4, 1, 1, 3);
    lr->addWidget(Label11, 5, 0);
    lr->addWidget(lblNota, 5, 1, 1, 3);
    lr->addWidget(Label20, 6, 0);
    lr->addWidget(lblPorcExact, 6, 1, 1, 3);
    lr->addWidget(Label18, 7, 0);
    lr->addWidget(lblNotaExactitud, 7, 1, 1, 3);
    lr->addWidget(Label21, 8, 0);
    lr->addWidget(lblNotaFinal, 8, 1, 1, 3);
    lr->setVerticalSpacing(3);

    Label6 =
        etiqueta("Label6", QStringLiteral("tecleaduras · prueba de mecanografía para oposiciones "),
                 central);
    Image1 = new QLabel(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(dibujoTeclado());

    // Reference text large on the left, the typing box below it; identification,
    // limits and results in a column on the right.
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(Label10);
    izquierda->addWidget(texto, 3);
    izquierda->addWidget(textoact, 2);

    auto *identidad = new QGridLayout;
    identidad->addWidget(Label16, 0, 0);
    identidad->addWidget(MaskDNI, 0, 1);
    identidad->addWidget(Label17, 1, 0);
    identidad->addWidget(MaskNombre, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(cmdIniciar);
    botones->addWidget(cmdDetener);
    auto *limites = new QHBoxLayout;
    limites->addWidget(Frame3);
    limites->addWidget(Frame2);

    auto *derecha = new QVBoxLayout;
    derecha->addLayout(identidad);
    derecha->addLayout(botones);
    derecha->addWidget(lblError);
    derecha->addLayout(limites);
    derecha->addWidget(Frame1);
    derecha->addWidget(FrameResultados);
    derecha->addStretch();

    auto *cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda, 1);
    auto *columna = new QWidget(central);
    columna->setObjectName(QStringLiteral("columnaDerecha"));
    columna->setLayout(derecha);
    columna->setFixedWidth(430);
    cuerpo->addWidget(columna);

    auto *pie = new QHBoxLayout;
    pie->addWidget(Image1);
    pie->addWidget(Label6, 1);

    auto *todo = new QVBoxLayout(central);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(pie);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);

    setTabOrder(MaskDNI, MaskNombre);
    setTabOrder(MaskNombre, cmdIniciar);
    resize(1280, 700);

    connect(MaskDNI, &QLineEdit::textChanged, this, [this] { enabledCmdIniciar(); });
    connect(MaskNombre, &QLineEdit::textChanged, this, [this] { enabledCmdIniciar(); });
    connect(cmdIniciar, &QPushButton::clicked, this, [this] { cmdIniciar_Click(); });
    connect(cmdDetener, &QPushButton::clicked, this, [this] { cmdDetener_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    textoact->onKeyDown = [this](int &keyCode, int shift) { textoact_KeyDown(keyCode, shift); };
    textoact->onKeyPress = [this](int &keyAscii) { textoact_KeyPress(keyAscii); };
    textoact->onMouseDown = [this](Qt::MouseButton b, QPoint p) { textoact_MouseDown(b, p); };
    textoact->onMouseUp = [this](Qt::MouseButton b) { textoact_MouseUp(b); };
    texto->onKeyPress = [this](int &keyAscii) { texto_KeyPress(keyAscii); };
    texto->onPegar = [this](qsizetype longitud) { return texto_Pegar(longitud); };
    texto->onMouseDown = [this](Qt::MouseButton b, QPoint p) { texto_MouseDown(b, p); };
    texto->onMouseUp = [this](Qt::MouseButton b) { texto_MouseUp(b); };
    MaskDNI->installEventFilter(this);
}

void frm_principal::crearMenu()
{
    mnu_archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    mnu_archivo->setObjectName(QStringLiteral("mnu_archivo"));
    const auto item = [this](const char *name, const QString &caption, const QKeySequence &keys) {
        QAction *action = mnu_archivo->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    mnu_nuevo = item("mnu_nuevo", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnu_abrir = item("mnu_abrir", QStringLiteral("&Abrir"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnu_guardar =
        item("mnu_guardar", QStringLiteral("&Guardar"), QKeySequence(Qt::CTRL | Qt::Key_G));
    mnu_cerrar = item("mnu_cerrar", QStringLiteral("&Cerrar"), QKeySequence());
    mnu_sep1 = mnu_archivo->addSeparator();
    mnu_sep1->setObjectName(QStringLiteral("mnu_sep1"));
    mnu_imprimir =
        item("mnu_imprimir", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I));
    mnu_sep2 = mnu_archivo->addSeparator();
    mnu_sep2->setObjectName(QStringLiteral("mnu_sep2"));
    mnu_salir = item("mnu_salir", QStringLiteral("&Salir"), QKeySequence());

    connect(mnu_nuevo, &QAction::triggered, this, [this] { mnu_nuevo_Click(); });
    connect(mnu_abrir, &QAction::triggered, this, [this] { mnu_abrir_Click(); });
    connect(mnu_guardar, &QAction::triggered, this, [this] { mnu_guardar_Click(); });
    connect(mnu_cerrar, &QAction::triggered, this, [this] { mnu_cerrar_Click(); });
    connect(mnu_imprimir, &QAction::triggered, this, [this] { mnu_imprimir_Click(); });
    connect(mnu_salir, &QAction::triggered, this, [this] { mnu_salir_Click(); });
}

QList<QWidget *> frm_principal::cajasDeTexto() const
{
    return {textoact,          txtAciertos,       txtErrores,
            txtTecleadurasmin, txtTiempoTotalmin, txtTiempoTotalSeg};
}

void frm_principal::LeeINI(const QString &sINIFile)
{
    QString aviso;
    m_settings = exam_settings::read(sINIFile, QLocale(), &aviso);
    if (!aviso.isEmpty()) {
        mensaje(aviso, MessageIcon::Exclamation);
    }
    // Said now, not at the first close: by then the exam is over and nobody can
    // close the window (every close is refused while the hash is unusable).
    if (const auto problema = admin_password::hashProblem(m_settings.clave_administracion)) {
        mensaje(QStringLiteral("%1\r\nFichero de configuración: «%2».\r\n"
                               "Mientras no se corrija, el programa no se podrá cerrar en modo "
                               "examen. Genere el valor con tecleaduras-clave.")
                    .arg(*problema, QDir::toNativeSeparators(sINIFile)),
                MessageIcon::Exclamation);
    }
}

void frm_principal::Form_Load()
{
    if (m_sINIFile.isEmpty()) {
        m_sINIFile = QDir(m_programDir).filePath(QLatin1String(exam_settings::kFileName));
    }
    LeeINI(m_sINIFile);

    m_seam.clearClipboard();

    m_bloqueo = new BlockMenuContextual(this);
    for (QWidget *caja : cajasDeTexto()) {
        m_bloqueo->bloqueaMenuContextual(caja);
    }

    formatearTexto();

    QFont fuente(m_settings.fuente_tipo);
    fuente.setPointSizeF(exam_settings::fontSize(m_settings.fuente_tam, QLocale()));
    fuente.setBold(m_settings.fuente_negrita);
    textoact->setFont(fuente);

    m_state = ExamState{};

    Timer1->stop();

    const bool e = m_settings.entrenamiento;
    cmdIniciar->setEnabled(e);
    cmdDetener->setVisible(e);
    cmdDetener->setEnabled(false);
    for (QAction *comando : {mnu_nuevo, mnu_abrir, mnu_guardar, mnu_cerrar}) {
        comando->setVisible(e);
    }
    ponerComandosTexto(e);
    mnu_salir->setVisible(e);
    mnu_salir->setEnabled(e);
    mnu_imprimir->setEnabled(false);
    FrameResultados->setVisible(e);
    texto->setReadOnly(!e);
    for (QLineEdit *campo : {maskTiempo, MaskPuntMin, MaskPuntApr, MaskPuntMax, txtExactitud}) {
        campo->setEnabled(e);
    }

    maskTiempo->setText(QStringLiteral("%1").arg(paraCampo(QString::number(m_settings.tiempo), 2),
                                                 2, QLatin1Char('0')));
    if (maskTiempo->text().trimmed().isEmpty()) {
        maskTiempo->clear();
    }
    MaskPuntMin->setText(paraCampo(m_settings.tecleaduras_minimo, 3));
    MaskPuntApr->setText(paraCampo(m_settings.tecleaduras_aprobado, 3));
    MaskPuntMax->setText(paraCampo(m_settings.tecleaduras_maximo, 3));
    txtExactitud->setText(paraCampo(m_settings.porcentaje_exactitud_aprobado, 3));

    textoact->setEnabled(false);

    Label6->setText(Label6->text() + QStringLiteral("(versión %1.%2.%3)")
                                         .arg(version::kMajor)
                                         .arg(version::kMinor)
                                         .arg(version::kRevision));
    Label6->setToolTip(settings_location::describe(m_sINIFile, QFileInfo::exists(m_sINIFile)));
}

void frm_principal::Form_Activate()
{
    if (MaskDNI->isEnabled() && MaskDNI->isVisible()) {
        MaskDNI->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void frm_principal::Form_Unload()
{
    if (m_descargado) {
        return;
    }
    m_descargado = true;
    Timer1->stop();
    if (m_bloqueo) {
        for (QWidget *caja : cajasDeTexto()) {
            m_bloqueo->desbloqueaMenuContextual(caja);
        }
    }
}

void frm_principal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Form_Activate();
    }
}

void frm_principal::closeEvent(QCloseEvent *event)
{
    if (m_decidiendoCierre) {
        event->ignore();
        return;
    }
    bool cancel = false;
    m_decidiendoCierre = true;
    Form_QueryUnload(cancel);
    m_decidiendoCierre = false;
    if (cancel) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frm_principal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MaskDNI && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = TypingBox::characterCodeOf(*key);
        if (code >= 0) {
            int keyAscii = code;
            MaskDNI_KeyPress(keyAscii);
            if (keyAscii == 0) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The document's raw text keeps every character as typed (a no-break space stays
// one); its paragraph separators become CR LF.
QString frm_principal::textoTexto() const
{
    return ansi_codec::withCrLf(texto->document()->toRawText());
}

void frm_principal::ponerTextoTexto(const QString &text)
{
    texto->marcarHasta(0);
    texto->setPlainText(text);
}

QString frm_principal::textoactTexto() const
{
    return ansi_codec::withCrLf(textoact->textoEscrito());
}

MessageAnswer frm_principal::mensaje(const QString &text, MessageIcon icon)
{
    return m_seam.showMessage(
        {text, QString(version::kApplicationTitle), MessageButtons::Ok, icon, MessageAnswer::Ok});
}
