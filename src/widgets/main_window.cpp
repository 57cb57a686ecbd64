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

MainWindow::MainWindow(Seam &seam, const QString &programDir, QWidget *parent,
                       const QString &settingsFile)
    : QMainWindow(parent), m_seam(seam), m_programDir(programDir), m_settingsPath(settingsFile)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Examen de mecanografía de Auxiliar Administrativo"));
    buildForm();
    buildMenu();
    load();
}

MainWindow::~MainWindow()
{
    if (!m_unloaded) {
        unload();
    }
    closeJournal();
    m_session.removeListener(&m_statistics);
}

void MainWindow::buildForm()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    m_referenceView = new ReferenceView(central);
    m_referenceView->setObjectName(QStringLiteral("texto"));
    auto *textHeading = etiqueta("Label10", QStringLiteral("TEXTO"), central);
    QFont heading = textHeading->font();
    heading.setBold(true);
    textHeading->setFont(heading);
    m_typingBox = new TypingBox(central);
    m_typingBox->setObjectName(QStringLiteral("textoact"));

    auto *dniLabel = etiqueta("Label16", QStringLiteral("D.N.I.:"), central);
    m_dniEdit = new QLineEdit(central);
    m_dniEdit->setObjectName(QStringLiteral("MaskDNI"));
    m_dniEdit->setMaxLength(20);
    auto *nameLabel = etiqueta("Label17", QStringLiteral("Nombre y Apellidos:"), central);
    m_nameEdit = new QLineEdit(central);
    m_nameEdit->setObjectName(QStringLiteral("MaskNombre"));
    m_nameEdit->setMaxLength(80);
    dniLabel->setBuddy(m_dniEdit);
    nameLabel->setBuddy(m_nameEdit);

    m_startButton = new QPushButton(QStringLiteral("&Iniciar"), central);
    m_startButton->setObjectName(QStringLiteral("cmdIniciar"));
    m_stopButton = new QPushButton(QStringLiteral("&Detener"), central);
    m_stopButton->setObjectName(QStringLiteral("cmdDetener"));
    m_statusLabel = etiqueta("lblError", QString(), central);
    m_statusLabel->setMinimumHeight(24);
    QFont statusFont = m_statusLabel->font();
    statusFont.setBold(true);
    m_statusLabel->setFont(statusFont);

    auto *timeFrame = new QGroupBox(QStringLiteral("Tiempo"), central);
    timeFrame->setObjectName(QStringLiteral("Frame3"));
    m_timeEdit = campoNumerico("maskTiempo", 2, timeFrame);
    auto *minutesLabel = etiqueta("label1", QStringLiteral("Minutos:"), timeFrame);
    auto *l3 = new QHBoxLayout(timeFrame);
    l3->addWidget(minutesLabel);
    l3->addWidget(m_timeEdit);

    auto *accuracyFrame = new QGroupBox(QStringLiteral("Exactitud"), central);
    accuracyFrame->setObjectName(QStringLiteral("Frame2"));
    m_accuracyEdit = campoNumerico("txtExactitud", 3, accuracyFrame);
    auto *accuracyLabel =
        etiqueta("Label15", QStringLiteral("Porcentaje mínimo de exactitud:"), accuracyFrame);
    auto *l2 = new QHBoxLayout(accuracyFrame);
    l2->addWidget(accuracyLabel);
    l2->addWidget(m_accuracyEdit);

    auto *rangesFrame = new QGroupBox(
        QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"), central);
    rangesFrame->setObjectName(QStringLiteral("Frame1"));
    m_minimumToScoreEdit = campoNumerico("MaskPuntMin", 3, rangesFrame);
    auto *minimumToScoreLabel =
        etiqueta("Label14", QStringLiteral("Mínimo para puntuar:"), rangesFrame);
    m_minimumToPassEdit = campoNumerico("MaskPuntApr", 3, rangesFrame);
    auto *minimumToPassLabel = etiqueta("Label12", QStringLiteral("Aprobado:"), rangesFrame);
    m_maximumEdit = campoNumerico("MaskPuntMax", 3, rangesFrame);
    auto *maximumLabel = etiqueta("Label13", QStringLiteral("Nota Máxima:"), rangesFrame);
    auto *l1 = new QGridLayout(rangesFrame);
    l1->addWidget(minimumToScoreLabel, 0, 0);
    l1->addWidget(m_minimumToScoreEdit, 0, 1);
    l1->addWidget(minimumToPassLabel, 1, 0);
    l1->addWidget(m_minimumToPassEdit, 1, 1);
    l1->addWidget(maximumLabel, 2, 0);
    l1->addWidget(m_maximumEdit, 2, 1);

    m_resultsFrame = new QGroupBox(central);
    m_resultsFrame->setObjectName(QStringLiteral("FrameResultados"));
    m_hitsBox = cajaResultado("txtAciertos", m_resultsFrame);
    m_errorsBox = cajaResultado("txtErrores", m_resultsFrame);
    m_hitsPerMinuteBox = cajaResultado("txtTecleadurasmin", m_resultsFrame);
    m_minutesBox = cajaResultado("txtTiempoTotalmin", m_resultsFrame);
    m_secondsBox = cajaResultado("txtTiempoTotalSeg", m_resultsFrame);
    m_minutesBox->setMaximumWidth(48);
    m_secondsBox->setMaximumWidth(48);
    auto *hitsLabel = etiqueta("Label2", QStringLiteral(" Aciertos "), m_resultsFrame);
    auto *errorsLabel = etiqueta("Label3", QStringLiteral(" Errores "), m_resultsFrame);
    auto *hitsPerMinuteLabel =
        etiqueta("Label4", QStringLiteral(" Aciertos/Min. "), m_resultsFrame);
    auto *timeLabel = etiqueta("Label5", QStringLiteral(" Tiempo "), m_resultsFrame);
    auto *minutesUnitLabel = etiqueta("Label7", QStringLiteral("min."), m_resultsFrame);
    auto *secondsUnitLabel = etiqueta("Label8", QStringLiteral("seg."), m_resultsFrame);
    m_exactRateLabel = valorResultado("lblPuntuacion", m_resultsFrame);
    m_speedGradeLabel = valorResultado("lblNota", m_resultsFrame);
    m_accuracyPercentLabel = valorResultado("lblPorcExact", m_resultsFrame);
    m_accuracyGradeLabel = valorResultado("lblNotaExactitud", m_resultsFrame);
    m_finalGradeLabel = valorResultado("lblNotaFinal", m_resultsFrame);
    auto *exactRateCaption =
        etiqueta("Label9", QStringLiteral(" Teclead. exactas/Min. "), m_resultsFrame);
    auto *speedGradeCaption =
        etiqueta("Label11", QStringLiteral(" Nota Velocidad"), m_resultsFrame);
    auto *accuracyPercentCaption =
        etiqueta("Label20", QStringLiteral(" % Exactitud"), m_resultsFrame);
    auto *accuracyGradeCaption =
        etiqueta("Label18", QStringLiteral(" Nota Exactitud"), m_resultsFrame);
    auto *finalGradeCaption = etiqueta("Label21", QStringLiteral(" Nota Total"), m_resultsFrame);
    QFont finalFont = m_finalGradeLabel->font();
    finalFont.setBold(true);
    m_finalGradeLabel->setFont(finalFont);
    finalGradeCaption->setFont(finalFont);

    auto *lr = new QGridLayout(m_resultsFrame);
    lr->addWidget(hitsLabel, 0, 0);
    lr->addWidget(m_hitsBox, 0, 1, 1, 3);
    lr->addWidget(errorsLabel, 1, 0);
    lr->addWidget(m_errorsBox, 1, 1, 1, 3);
    lr->addWidget(hitsPerMinuteLabel, 2, 0);
    lr->addWidget(m_hitsPerMinuteBox, 2, 1, 1, 3);
    lr->addWidget(timeLabel, 3, 0);
    auto *tiempo = new QHBoxLayout;
    tiempo->addWidget(m_minutesBox);
    tiempo->addWidget(minutesUnitLabel);
    tiempo->addWidget(m_secondsBox);
    tiempo->addWidget(secondsUnitLabel);
    tiempo->addStretch();
    lr->addLayout(tiempo, 3, 1, 1, 3);
    lr->addWidget(exactRateCaption, 4, 0);
    lr->addWidget(m_exactRateLabel, 4, 1, 1, 3);
    lr->addWidget(speedGradeCaption, 5, 0);
    lr->addWidget(m_speedGradeLabel, 5, 1, 1, 3);
    lr->addWidget(accuracyPercentCaption, 6, 0);
    lr->addWidget(m_accuracyPercentLabel, 6, 1, 1, 3);
    lr->addWidget(accuracyGradeCaption, 7, 0);
    lr->addWidget(m_accuracyGradeLabel, 7, 1, 1, 3);
    lr->addWidget(finalGradeCaption, 8, 0);
    lr->addWidget(m_finalGradeLabel, 8, 1, 1, 3);
    lr->setVerticalSpacing(3);

    m_creditLabel =
        etiqueta("Label6", QStringLiteral("tecleaduras · prueba de mecanografía para oposiciones "),
                 central);
    auto *keyboardImage = new QLabel(central);
    keyboardImage->setObjectName(QStringLiteral("Image1"));
    keyboardImage->setPixmap(dibujoTeclado());

    // Reference text large on the left, the typing box below it; identification,
    // limits and results in a column on the right.
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(textHeading);
    izquierda->addWidget(m_referenceView, 3);
    izquierda->addWidget(m_typingBox, 2);

    auto *identidad = new QGridLayout;
    identidad->addWidget(dniLabel, 0, 0);
    identidad->addWidget(m_dniEdit, 0, 1);
    identidad->addWidget(nameLabel, 1, 0);
    identidad->addWidget(m_nameEdit, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(m_startButton);
    botones->addWidget(m_stopButton);
    auto *limites = new QHBoxLayout;
    limites->addWidget(timeFrame);
    limites->addWidget(accuracyFrame);

    auto *derecha = new QVBoxLayout;
    derecha->addLayout(identidad);
    derecha->addLayout(botones);
    derecha->addWidget(m_statusLabel);
    derecha->addLayout(limites);
    derecha->addWidget(rangesFrame);
    derecha->addWidget(m_resultsFrame);
    derecha->addStretch();

    auto *cuerpo = new QHBoxLayout;
    cuerpo->addLayout(izquierda, 1);
    auto *columna = new QWidget(central);
    columna->setObjectName(QStringLiteral("rightColumn"));
    columna->setLayout(derecha);
    columna->setFixedWidth(430);
    cuerpo->addWidget(columna);

    auto *pie = new QHBoxLayout;
    pie->addWidget(keyboardImage);
    pie->addWidget(m_creditLabel, 1);

    auto *todo = new QVBoxLayout(central);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(pie);

    m_tickTimer = new QTimer(this);
    m_tickTimer->setObjectName(QStringLiteral("Timer1"));
    m_tickTimer->setInterval(1000);
    m_tickTimer->setTimerType(Qt::PreciseTimer);

    setTabOrder(m_dniEdit, m_nameEdit);
    setTabOrder(m_nameEdit, m_startButton);
    resize(1280, 700);

    connect(m_dniEdit, &QLineEdit::textChanged, this, [this] { updateStartEnabled(); });
    connect(m_nameEdit, &QLineEdit::textChanged, this, [this] { updateStartEnabled(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { startTest(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stopTest(); });
    connect(m_tickTimer, &QTimer::timeout, this, [this] { tick(); });

    m_typingBox->onKeyDown = [this](int &keyCode, int shift) { typingKeyDown(keyCode, shift); };
    m_typingBox->onKeyPress = [this](int &keyAscii) { typingKeyPress(keyAscii); };
    m_typingBox->onMouseDown = [this](Qt::MouseButton b, QPoint p) { typingMouseDown(b, p); };
    m_typingBox->onMouseUp = [this](Qt::MouseButton b) { typingMouseUp(b); };
    m_referenceView->onKeyPress = [this](int &keyAscii) { referenceKeyPress(keyAscii); };
    m_referenceView->onPegar = [this](qsizetype longitud) {
        return referencePasteAllowed(longitud);
    };
    m_referenceView->onMouseDown = [this](Qt::MouseButton b, QPoint p) {
        referenceMouseDown(b, p);
    };
    m_referenceView->onMouseUp = [this](Qt::MouseButton b) { referenceMouseUp(b); };
    m_dniEdit->installEventFilter(this);
}

void MainWindow::buildMenu()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&Archivo"));
    m_fileMenu->setObjectName(QStringLiteral("mnu_archivo"));
    const auto item = [this](const char *name, const QString &caption, const QKeySequence &keys) {
        QAction *action = m_fileMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    m_newAction = item("mnu_nuevo", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_openAction = item("mnu_abrir", QStringLiteral("&Abrir"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveAction =
        item("mnu_guardar", QStringLiteral("&Guardar"), QKeySequence(Qt::CTRL | Qt::Key_G));
    m_closeTextAction = item("mnu_cerrar", QStringLiteral("&Cerrar"), QKeySequence());
    auto *separatorBeforePrint = m_fileMenu->addSeparator();
    separatorBeforePrint->setObjectName(QStringLiteral("mnu_sep1"));
    m_printAction =
        item("mnu_imprimir", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I));
    m_statisticsAction = item("mnu_estadisticas", QStringLiteral("&Estadísticas…"),
                              QKeySequence(Qt::CTRL | Qt::Key_T));
    auto *separatorBeforeQuit = m_fileMenu->addSeparator();
    separatorBeforeQuit->setObjectName(QStringLiteral("mnu_sep2"));
    m_quitAction = item("mnu_salir", QStringLiteral("&Salir"), QKeySequence());

    connect(m_newAction, &QAction::triggered, this, [this] { newCommand(); });
    connect(m_openAction, &QAction::triggered, this, [this] { openCommand(); });
    connect(m_saveAction, &QAction::triggered, this, [this] { saveCommand(); });
    connect(m_closeTextAction, &QAction::triggered, this, [this] { closeTextCommand(); });
    connect(m_printAction, &QAction::triggered, this, [this] { printCommand(); });
    connect(m_quitAction, &QAction::triggered, this, [this] { quitCommand(); });
    connect(m_statisticsAction, &QAction::triggered, this, [this] { statisticsCommand(); });
}

QList<QWidget *> MainWindow::textBoxes() const
{
    return {m_typingBox, m_hitsBox, m_errorsBox, m_hitsPerMinuteBox, m_minutesBox, m_secondsBox};
}

void MainWindow::readSettings(const QString &sINIFile)
{
    QString aviso;
    m_settings = exam_settings::read(sINIFile, QLocale(), &aviso);
    if (!aviso.isEmpty()) {
        message(aviso, MessageIcon::Exclamation);
    }
    // Said now, not at the first close: by then the exam is over and nobody can
    // close the window (every close is refused while the hash is unusable).
    if (const auto problema = admin_password::hashProblem(m_settings.adminPasswordHash)) {
        message(QStringLiteral("%1\r\nFichero de configuración: «%2».\r\n"
                               "Mientras no se corrija, el programa no se podrá cerrar en modo "
                               "examen. Genere el valor con tecleaduras-clave.")
                    .arg(*problema, QDir::toNativeSeparators(sINIFile)),
                MessageIcon::Exclamation);
    }
}

void MainWindow::load()
{
    if (m_settingsPath.isEmpty()) {
        m_settingsPath = QDir(m_programDir).filePath(QLatin1String(exam_settings::kFileName));
    }
    readSettings(m_settingsPath);

    m_seam.clearClipboard();

    m_contextMenuBlock = new ContextMenuBlock(this);
    for (QWidget *caja : textBoxes()) {
        m_contextMenuBlock->block(caja);
    }

    resetReferenceFormat();
    m_typingBox->setFont(examFont());

    closeJournal();
    m_session =
        ExamSession(m_settings.training ? ExamSession::Mode::Training : ExamSession::Mode::Exam);
    m_statistics.attachInTraining(m_session);

    m_tickTimer->stop();

    const bool e = m_settings.training;
    m_startButton->setEnabled(e);
    m_stopButton->setVisible(e);
    m_stopButton->setEnabled(false);
    for (QAction *comando :
         {m_newAction, m_openAction, m_saveAction, m_closeTextAction, m_statisticsAction}) {
        comando->setVisible(e);
    }
    setTextCommandsEnabled(e);
    m_quitAction->setVisible(e);
    m_quitAction->setEnabled(e);
    m_printAction->setEnabled(false);
    m_resultsFrame->setVisible(e);
    m_referenceView->setReadOnly(!e);
    setLimitFieldsEnabled(e);

    m_timeEdit->setText(QStringLiteral("%1").arg(paraCampo(QString::number(m_settings.time), 2), 2,
                                                 QLatin1Char('0')));
    if (m_timeEdit->text().trimmed().isEmpty()) {
        m_timeEdit->clear();
    }
    m_minimumToScoreEdit->setText(paraCampo(m_settings.minimumToScore, 3));
    m_minimumToPassEdit->setText(paraCampo(m_settings.minimumToPass, 3));
    m_maximumEdit->setText(paraCampo(m_settings.maximum, 3));
    m_accuracyEdit->setText(paraCampo(m_settings.accuracyToPass, 3));

    m_typingBox->setEnabled(false);

    m_creditLabel->setText(m_creditLabel->text() + QStringLiteral("(versión %1.%2.%3)")
                                                       .arg(version::kMajor)
                                                       .arg(version::kMinor)
                                                       .arg(version::kRevision));
    m_creditLabel->setToolTip(
        settings_location::describe(m_settingsPath, QFileInfo::exists(m_settingsPath)));

    // Once the window shows: the administrator answers over it.
    QTimer::singleShot(0, this, [this] { offerRecovery(); });
}

void MainWindow::activate()
{
    if (m_dniEdit->isEnabled() && m_dniEdit->isVisible()) {
        m_dniEdit->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void MainWindow::unload()
{
    if (m_unloaded) {
        return;
    }
    m_unloaded = true;
    m_tickTimer->stop();
    if (m_contextMenuBlock) {
        for (QWidget *caja : textBoxes()) {
            m_contextMenuBlock->desbloqueaMenuContextual(caja);
        }
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activate();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_decidingClose) {
        event->ignore();
        return;
    }
    bool cancel = false;
    m_decidingClose = true;
    queryClose(cancel);
    m_decidingClose = false;
    if (cancel) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dniEdit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = TypingBox::characterCodeOf(*key);
        if (code >= 0) {
            int keyAscii = code;
            dniKeyPress(keyAscii);
            if (keyAscii == 0) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The document's raw text keeps every character as typed (a no-break space stays
// one); its paragraph separators become CR LF.
QString MainWindow::referenceText() const
{
    return ansi_codec::withCrLf(m_referenceView->document()->toRawText());
}

void MainWindow::setReferenceText(const QString &text)
{
    m_referenceView->markUpTo(0);
    m_referenceView->setPlainText(text);
}

QString MainWindow::typedText() const
{
    return ansi_codec::withCrLf(m_typingBox->textoEscrito());
}

MessageAnswer MainWindow::message(const QString &text, MessageIcon icon)
{
    return m_seam.showMessage(
        {text, QString(version::kApplicationTitle), MessageButtons::Ok, icon, MessageAnswer::Ok});
}
