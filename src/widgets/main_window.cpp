// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls and menu, and what happens when it loads, becomes
// active and unloads.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/journal/journal_recovery.h"
#include "core/numeric.h"
#include "core/password/admin_password.h"
#include "core/settings_location.h"
#include "core/version.h"
#include "widgets/clipboard_block.h"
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
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *makeNumberField(const char *name, int digits, QWidget *parent)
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

QLineEdit *makeResultBox(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(90);
    return edit;
}

QLabel *makeResultValue(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    return label;
}

// A small keyboard drawn in code, so the program needs no image file.
QPixmap keyboardPicture()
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
QString fitToField(const QString &value, int digits)
{
    const bool fits =
        !value.isEmpty() && value.size() <= digits &&
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (fits) {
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
    auto *textHeading = makeLabel("Label10", QStringLiteral("TEXTO"), central);
    QFont heading = textHeading->font();
    heading.setBold(true);
    textHeading->setFont(heading);
    m_typingBox = new TypingBox(central);
    m_typingBox->setObjectName(QStringLiteral("textoact"));

    auto *dniLabel = makeLabel("Label16", QStringLiteral("D.N.I.:"), central);
    m_dniEdit = new QLineEdit(central);
    m_dniEdit->setObjectName(QStringLiteral("MaskDNI"));
    m_dniEdit->setMaxLength(20);
    auto *nameLabel = makeLabel("Label17", QStringLiteral("Nombre y Apellidos:"), central);
    m_nameEdit = new QLineEdit(central);
    m_nameEdit->setObjectName(QStringLiteral("MaskNombre"));
    m_nameEdit->setMaxLength(80);
    dniLabel->setBuddy(m_dniEdit);
    nameLabel->setBuddy(m_nameEdit);

    m_startButton = new QPushButton(QStringLiteral("&Iniciar"), central);
    m_startButton->setObjectName(QStringLiteral("cmdIniciar"));
    m_stopButton = new QPushButton(QStringLiteral("&Detener"), central);
    m_stopButton->setObjectName(QStringLiteral("cmdDetener"));
    m_statusLabel = makeLabel("lblError", QString(), central);
    m_statusLabel->setMinimumHeight(24);
    QFont statusFont = m_statusLabel->font();
    statusFont.setBold(true);
    m_statusLabel->setFont(statusFont);

    auto *timeFrame = new QGroupBox(QStringLiteral("Tiempo"), central);
    timeFrame->setObjectName(QStringLiteral("Frame3"));
    m_timeEdit = makeNumberField("maskTiempo", 2, timeFrame);
    auto *minutesLabel = makeLabel("label1", QStringLiteral("Minutos:"), timeFrame);
    auto *timeFrameLayout = new QHBoxLayout(timeFrame);
    timeFrameLayout->addWidget(minutesLabel);
    timeFrameLayout->addWidget(m_timeEdit);

    auto *accuracyFrame = new QGroupBox(QStringLiteral("Exactitud"), central);
    accuracyFrame->setObjectName(QStringLiteral("Frame2"));
    m_accuracyEdit = makeNumberField("txtExactitud", 3, accuracyFrame);
    auto *accuracyLabel =
        makeLabel("Label15", QStringLiteral("Porcentaje mínimo de exactitud:"), accuracyFrame);
    auto *accuracyFrameLayout = new QHBoxLayout(accuracyFrame);
    accuracyFrameLayout->addWidget(accuracyLabel);
    accuracyFrameLayout->addWidget(m_accuracyEdit);

    auto *rangesFrame = new QGroupBox(
        QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"), central);
    rangesFrame->setObjectName(QStringLiteral("Frame1"));
    m_minimumToScoreEdit = makeNumberField("MaskPuntMin", 3, rangesFrame);
    auto *minimumToScoreLabel =
        makeLabel("Label14", QStringLiteral("Mínimo para puntuar:"), rangesFrame);
    m_minimumToPassEdit = makeNumberField("MaskPuntApr", 3, rangesFrame);
    auto *minimumToPassLabel = makeLabel("Label12", QStringLiteral("Aprobado:"), rangesFrame);
    m_maximumEdit = makeNumberField("MaskPuntMax", 3, rangesFrame);
    auto *maximumLabel = makeLabel("Label13", QStringLiteral("Nota Máxima:"), rangesFrame);
    auto *rangesGrid = new QGridLayout(rangesFrame);
    rangesGrid->addWidget(minimumToScoreLabel, 0, 0);
    rangesGrid->addWidget(m_minimumToScoreEdit, 0, 1);
    rangesGrid->addWidget(minimumToPassLabel, 1, 0);
    rangesGrid->addWidget(m_minimumToPassEdit, 1, 1);
    rangesGrid->addWidget(maximumLabel, 2, 0);
    rangesGrid->addWidget(m_maximumEdit, 2, 1);

    m_resultsFrame = new QGroupBox(central);
    m_resultsFrame->setObjectName(QStringLiteral("FrameResultados"));
    m_hitsBox = makeResultBox("txtAciertos", m_resultsFrame);
    m_errorsBox = makeResultBox("txtErrores", m_resultsFrame);
    m_hitsPerMinuteBox = makeResultBox("txtTecleadurasmin", m_resultsFrame);
    m_minutesBox = makeResultBox("txtTiempoTotalmin", m_resultsFrame);
    m_secondsBox = makeResultBox("txtTiempoTotalSeg", m_resultsFrame);
    m_minutesBox->setMaximumWidth(48);
    m_secondsBox->setMaximumWidth(48);
    auto *hitsLabel = makeLabel("Label2", QStringLiteral(" Aciertos "), m_resultsFrame);
    auto *errorsLabel = makeLabel("Label3", QStringLiteral(" Errores "), m_resultsFrame);
    auto *hitsPerMinuteLabel =
        makeLabel("Label4", QStringLiteral(" Aciertos/Min. "), m_resultsFrame);
    auto *timeLabel = makeLabel("Label5", QStringLiteral(" Tiempo "), m_resultsFrame);
    auto *minutesUnitLabel = makeLabel("Label7", QStringLiteral("min."), m_resultsFrame);
    auto *secondsUnitLabel = makeLabel("Label8", QStringLiteral("seg."), m_resultsFrame);
    m_exactRateLabel = makeResultValue("lblPuntuacion", m_resultsFrame);
    m_speedGradeLabel = makeResultValue("lblNota", m_resultsFrame);
    m_accuracyPercentLabel = makeResultValue("lblPorcExact", m_resultsFrame);
    m_accuracyGradeLabel = makeResultValue("lblNotaExactitud", m_resultsFrame);
    m_finalGradeLabel = makeResultValue("lblNotaFinal", m_resultsFrame);
    auto *exactRateCaption =
        makeLabel("Label9", QStringLiteral(" Teclead. exactas/Min. "), m_resultsFrame);
    auto *speedGradeCaption =
        makeLabel("Label11", QStringLiteral(" Nota Velocidad"), m_resultsFrame);
    auto *accuracyPercentCaption =
        makeLabel("Label20", QStringLiteral(" % Exactitud"), m_resultsFrame);
    auto *accuracyGradeCaption =
        makeLabel("Label18", QStringLiteral(" Nota Exactitud"), m_resultsFrame);
    auto *finalGradeCaption = makeLabel("Label21", QStringLiteral(" Nota Total"), m_resultsFrame);
    QFont finalFont = m_finalGradeLabel->font();
    finalFont.setBold(true);
    m_finalGradeLabel->setFont(finalFont);
    finalGradeCaption->setFont(finalFont);

    auto *resultsGrid = new QGridLayout(m_resultsFrame);
    resultsGrid->addWidget(hitsLabel, 0, 0);
    resultsGrid->addWidget(m_hitsBox, 0, 1, 1, 3);
    resultsGrid->addWidget(errorsLabel, 1, 0);
    resultsGrid->addWidget(m_errorsBox, 1, 1, 1, 3);
    resultsGrid->addWidget(hitsPerMinuteLabel, 2, 0);
    resultsGrid->addWidget(m_hitsPerMinuteBox, 2, 1, 1, 3);
    resultsGrid->addWidget(timeLabel, 3, 0);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(m_minutesBox);
    timeRow->addWidget(minutesUnitLabel);
    timeRow->addWidget(m_secondsBox);
    timeRow->addWidget(secondsUnitLabel);
    timeRow->addStretch();
    resultsGrid->addLayout(timeRow, 3, 1, 1, 3);
    resultsGrid->addWidget(exactRateCaption, 4, 0);
    resultsGrid->addWidget(m_exactRateLabel, 4, 1, 1, 3);
    resultsGrid->addWidget(speedGradeCaption, 5, 0);
    resultsGrid->addWidget(m_speedGradeLabel, 5, 1, 1, 3);
    resultsGrid->addWidget(accuracyPercentCaption, 6, 0);
    resultsGrid->addWidget(m_accuracyPercentLabel, 6, 1, 1, 3);
    resultsGrid->addWidget(accuracyGradeCaption, 7, 0);
    resultsGrid->addWidget(m_accuracyGradeLabel, 7, 1, 1, 3);
    resultsGrid->addWidget(finalGradeCaption, 8, 0);
    resultsGrid->addWidget(m_finalGradeLabel, 8, 1, 1, 3);
    resultsGrid->setVerticalSpacing(3);

    m_creditLabel = makeLabel(
        "Label6", QStringLiteral("tecleaduras · prueba de mecanografía para oposiciones "),
        central);
    auto *keyboardImage = new QLabel(central);
    keyboardImage->setObjectName(QStringLiteral("Image1"));
    keyboardImage->setPixmap(keyboardPicture());

    // Reference text large on the left, the typing box below it; identification,
    // limits and results in a column on the right.
    auto *leftLayout = new QVBoxLayout;
    leftLayout->addWidget(textHeading);
    leftLayout->addWidget(m_referenceView, 3);
    leftLayout->addWidget(m_typingBox, 2);

    auto *identityGrid = new QGridLayout;
    identityGrid->addWidget(dniLabel, 0, 0);
    identityGrid->addWidget(m_dniEdit, 0, 1);
    identityGrid->addWidget(nameLabel, 1, 0);
    identityGrid->addWidget(m_nameEdit, 1, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_startButton);
    buttonRow->addWidget(m_stopButton);
    auto *limitsRow = new QHBoxLayout;
    limitsRow->addWidget(timeFrame);
    limitsRow->addWidget(accuracyFrame);

    auto *rightLayout = new QVBoxLayout;
    rightLayout->addLayout(identityGrid);
    rightLayout->addLayout(buttonRow);
    rightLayout->addWidget(m_statusLabel);
    rightLayout->addLayout(limitsRow);
    rightLayout->addWidget(rangesFrame);
    rightLayout->addWidget(m_resultsFrame);
    rightLayout->addStretch();

    auto *bodyLayout = new QHBoxLayout;
    bodyLayout->addLayout(leftLayout, 1);
    auto *rightColumn = new QWidget(central);
    rightColumn->setObjectName(QStringLiteral("rightColumn"));
    rightColumn->setLayout(rightLayout);
    rightColumn->setFixedWidth(430);
    bodyLayout->addWidget(rightColumn);

    auto *footer = new QHBoxLayout;
    footer->addWidget(keyboardImage);
    footer->addWidget(m_creditLabel, 1);

    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->addLayout(bodyLayout, 1);
    mainLayout->addLayout(footer);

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
    // Other workstations sharing the folder tell a test in progress from one cut off
    // by the journal's last change: it is kept recent while the journal is open.
    auto *signOfLife = new QTimer(this);
    signOfLife->setInterval(int(journal::kSignOfLifeSeconds * 1000 / 4));
    connect(signOfLife, &QTimer::timeout, this, [this] {
        if (m_journal) {
            m_journal->keepAlive();
        }
    });
    signOfLife->start();

    m_typingBox->onKeyDown = [this](int &keyCode, int shift) { typingKeyDown(keyCode, shift); };
    m_typingBox->onKeyPress = [this](int &code) { typingKeyPress(code); };
    m_typingBox->onMouseDown = [this](Qt::MouseButton b, QPoint p) { typingMouseDown(b, p); };
    m_typingBox->onMouseUp = [this](Qt::MouseButton b) { typingMouseUp(b); };
    // Whatever changed the text (a key, a paste by any key or button, an input method,
    // an undo), the document knows; an unsaved text is the document's own modified state.
    connect(m_referenceView->document(), &QTextDocument::modificationChanged, this,
            [this] { followTextModified(); });
    m_referenceView->onPaste = [this](qsizetype length) { return referencePasteAllowed(length); };
    m_referenceView->onMouseDown = [this](Qt::MouseButton b, QPoint p) {
        referenceMouseDown(b, p);
    };
    m_referenceView->onMouseUp = [this](Qt::MouseButton b) { referenceMouseUp(b); };
    m_dniEdit->installEventFilter(this);

    m_historySaves.onFailure = [this](const Outcome &why) {
        message(QStringLiteral("Una prueba que esperaba a que el historial de entrenamiento "
                               "quedara libre no se ha podido guardar en él.\r\n\r\n%1")
                    .arg(why.error()),
                MessageIcon::Exclamation);
    };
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
    m_writeAgainAction = item("mnu_guardar_de_nuevo",
                              QStringLiteral("Guardar de &nuevo el resultado…"), QKeySequence());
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
    connect(m_writeAgainAction, &QAction::triggered, this, [this] { writeAgainCommand(); });
    connect(m_quitAction, &QAction::triggered, this, [this] { quitCommand(); });
    connect(m_statisticsAction, &QAction::triggered, this, [this] { statisticsCommand(); });
}

QList<QWidget *> MainWindow::textBoxes() const
{
    return {m_typingBox, m_hitsBox, m_errorsBox, m_hitsPerMinuteBox, m_minutesBox, m_secondsBox};
}

void MainWindow::readSettings(const QString &settingsPath)
{
    QString warning;
    m_settings = exam_settings::read(settingsPath, QLocale(), &warning);
    if (!warning.isEmpty()) {
        message(warning, MessageIcon::Exclamation);
    }
    // A new account may have no data folder yet. XDG asks a program that writes there
    // to make it, so a results folder inside it (the shipped settings name one) can be
    // made at the first test like any other: the writers make its last level.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString resultsParent = QFileInfo(m_settings.resultsDir).absolutePath();
    if (!dataHome.isEmpty() &&
        (resultsParent == dataHome || resultsParent.startsWith(dataHome + u'/'))) {
        QDir().mkpath(resultsParent);
    }
    // Said now, not at the first close: by then the exam is over and nobody can
    // close the window (every close is refused while the hash is unusable).
    if (const auto problem = admin_password::hashProblem(m_settings.adminPasswordHash)) {
        message(QStringLiteral("%1\r\nFichero de configuración: «%2».\r\n"
                               "Mientras no se corrija, el programa no se podrá cerrar en modo "
                               "examen. Genere el valor con tecleaduras-clave.")
                    .arg(*problem, QDir::toNativeSeparators(settingsPath)),
                MessageIcon::Exclamation);
    } else if (!m_settings.training && m_settings.builtInAdminPassword) {
        // Every copy of the program shares that password: said at every start until the
        // exam board sets its own, and before any candidate sits down.
        message(QStringLiteral("Este puesto está en modo examen con la contraseña de "
                               "administración que trae el programa, la misma en todas sus "
                               "copias.\r\nAntes del examen, ponga una propia: ejecute "
                               "tecleaduras-clave y copie la línea clave_administracion=… que "
                               "escribe en la sección [Settings] de «%1».")
                    .arg(QDir::toNativeSeparators(settingsPath)),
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

    m_clipboardBlock = new ClipboardBlock(this);
    for (QWidget *box : textBoxes()) {
        m_clipboardBlock->block(box);
    }
    // In exam mode no field takes text but from the keys: nothing pasted, dropped or
    // committed whole by an input method into the identification or the limits.
    if (!m_settings.training) {
        for (QWidget *field : {m_dniEdit, m_nameEdit, m_timeEdit, m_accuracyEdit,
                               m_minimumToScoreEdit, m_minimumToPassEdit, m_maximumEdit}) {
            m_clipboardBlock->block(field, ClipboardBlock::Scope::Everything);
        }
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
    for (QAction *action :
         {m_newAction, m_openAction, m_saveAction, m_closeTextAction, m_statisticsAction}) {
        action->setVisible(e);
    }
    setTextCommandsEnabled(e);
    m_quitAction->setVisible(e);
    m_quitAction->setEnabled(e);
    m_printAction->setEnabled(false);
    m_writeAgainAction->setEnabled(false);
    m_resultsFrame->setVisible(e);
    m_referenceView->setReadOnly(!e);
    setLimitFieldsEnabled(e);

    m_timeEdit->setText(QStringLiteral("%1").arg(fitToField(QString::number(m_settings.time), 2), 2,
                                                 QLatin1Char('0')));
    if (m_timeEdit->text().trimmed().isEmpty()) {
        m_timeEdit->clear();
    }
    m_minimumToScoreEdit->setText(fitToField(m_settings.minimumToScore, 3));
    m_minimumToPassEdit->setText(fitToField(m_settings.minimumToPass, 3));
    m_maximumEdit->setText(fitToField(m_settings.maximum, 3));
    m_accuracyEdit->setText(fitToField(m_settings.accuracyToPass, 3));

    m_typingBox->setEnabled(false);

    m_creditLabel->setText(m_creditLabel->text() +
                           QStringLiteral("(versión %1)").arg(version::kNumber));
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
    if (m_clipboardBlock) {
        m_clipboardBlock->unblockAll();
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
            int judged = code;
            dniKeyPress(judged);
            if (judged == 0) {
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

// Showing a text is no edit: the padded text of a test, and the text given back after
// it, leave an unsaved edit unsaved. Emptying the view, Qt reports the document as
// modified and then clears the flag without a word: the session reads it again.
void MainWindow::setReferenceText(const QString &text)
{
    m_referenceView->markUpTo(0);
    QTextDocument *document = m_referenceView->document();
    const bool modified = document->isModified();
    m_referenceView->setPlainText(text);
    document->setModified(modified);
    followTextModified();
}

void MainWindow::followTextModified()
{
    m_session.setTextModified(m_settings.training && m_referenceView->document()->isModified());
}

QString MainWindow::typedText() const
{
    return ansi_codec::withCrLf(m_typingBox->typedRawText());
}

MessageAnswer MainWindow::message(const QString &text, MessageIcon icon)
{
    return m_seam.showMessage(
        {text, QString(version::kApplicationTitle), MessageButtons::Ok, icon, MessageAnswer::Ok});
}
