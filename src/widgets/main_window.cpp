// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls and menu, its parts joined together, what happens
// when it loads, becomes active and unloads, and the lockdown of the mouse.
#include "widgets/main_window.h"

#include "core/ansi_codec.h"
#include "core/password/admin_password.h"
#include "core/settings_location.h"
#include "core/version.h"
#include "storage/server/server_sender_process.h"
#include "widgets/accessible.h"
#include "widgets/adaptation_grant.h"
#include "widgets/administrator.h"
#include "widgets/clipboard_block.h"
#include "widgets/close_guard.h"
#include "widgets/exam_view.h"
#include "widgets/mouse_lockdown.h"
#include "widgets/reference_view.h"
#include "widgets/retest_gate.h"
#include "widgets/start_form.h"
#include "widgets/status_line.h"
#include "widgets/test_records.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSessionManager>
#include <QSysInfo>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A small keyboard drawn in code, so the program needs no image file.
QPixmap keyboardPicture()
{
    // A transparent 64 by 40 picture holds a rounded body, three rows of 8, 7 and 6 keys, each row
    // shifted 3 px right, and then a space bar. For example, row 2, column 5 is drawn at x = 8 + 6
    // + 31 = 45 and y = 23.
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

} // namespace

// The order is needed: buildForm makes the editor and records that the menu's actions call, and
// connectParts needs m_fileMenu for the mouse lockdown. load comes last; it rebuilds the session
// built here and has the view follow it.
MainWindow::MainWindow(Seam &seam, WindowSettings settings, QWidget *parent)
    : QMainWindow(parent), m_seam(seam), m_settings(std::move(settings.settings)),
      m_settingsPath(std::move(settings.path)),
      m_practiceFolders(std::move(settings.practiceFolders)),
      m_session(m_settings.training ? ExamSession::Mode::Training : ExamSession::Mode::Exam)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Examen de mecanografía de Auxiliar Administrativo"));
    buildForm();
    buildMenu();
    connectParts();
    load();
}

MainWindow::~MainWindow()
{
    // The close guard is reset before the records because it holds references to them and to the
    // editor. The view then stops following the session, and the window stops listening, so no
    // late event reaches a half-destroyed window.
    if (!m_unloaded) {
        unload();
    }
    m_closeGuard.reset();
    m_records.reset();
    m_view->follow(nullptr, false);
    m_session.removeListener(this);
}

void MainWindow::buildForm()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    // The view comes first because the editor and records take it by reference, and the close
    // guard takes the editor and records, so these four are made in this order.
    m_view = new ExamView(central);
    m_editor = std::make_unique<TrainingEditor>(m_seam, m_settings, m_session, *m_view);
    m_records = std::make_unique<TestRecords>(m_seam, m_settings, m_session, *m_view);
    m_retestGate = std::make_unique<RetestGate>(m_seam, m_settings);
    m_closeGuard =
        std::make_unique<CloseGuard>(m_seam, m_settings, m_session, *m_editor, *m_records);

    auto *textHeading = makeLabel("textHeading", QStringLiteral("TEXTO"), central);
    QFont heading = textHeading->font();
    heading.setBold(true);
    textHeading->setFont(heading);

    // The trailing space leaves room for the version text that load appends.
    m_creditLabel = makeLabel(
        "credit", QStringLiteral("tecleaduras · prueba de mecanografía para oposiciones "),
        central);
    auto *keyboardImage = new QLabel(central);
    keyboardImage->setObjectName(QStringLiteral("keyboardPicture"));
    keyboardImage->setPixmap(keyboardPicture());

    // Reference text large on the left, the typing box below it; identification,
    // limits and results in a column on the right.
    auto *leftLayout = new QVBoxLayout;
    leftLayout->addWidget(textHeading);
    leftLayout->addWidget(m_view->referenceView(), 3);
    leftLayout->addWidget(m_view->typingBox(), 2);

    auto *bodyLayout = new QHBoxLayout;
    bodyLayout->addLayout(leftLayout, 1);
    // The form receives the view's status line and figures panel, so they appear in the right-hand
    // column rather than under the text.
    m_form = new StartForm(m_view->statusLine(), m_view->figuresPanel(), central);
    bodyLayout->addWidget(m_form);

    // Both footer lines start hidden; the server line is shown by showServerStatus once a sender
    // exists.
    m_serverStatus = makeLabel("serverStatus", QString(), central);
    m_serverStatus->setWordWrap(true);
    m_serverStatus->hide();
    m_tribunalLine = makeLabel("tribunalLine", QString(), central);
    m_tribunalLine->setWordWrap(true);
    m_tribunalLine->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_tribunalLine->hide();

    accessible::describe(keyboardImage, QStringLiteral("Teclado"),
                         QStringLiteral("Dibujo de un teclado"));
    accessible::describe(m_creditLabel, QStringLiteral("Versión del programa"),
                         QStringLiteral("Nombre y versión del programa"));
    accessible::describe(m_serverStatus, QStringLiteral("Servidor de actas"),
                         QStringLiteral("Si los diarios llegan al servidor de actas"));
    accessible::describe(m_tribunalLine, QStringLiteral("Aviso para el tribunal"),
                         QStringLiteral("Hallazgos en las teclas de la prueba"));

    auto *footer = new QHBoxLayout;
    footer->addWidget(keyboardImage);
    footer->addWidget(m_creditLabel, 1);
    footer->addWidget(m_serverStatus, 1);
    footer->addWidget(m_tribunalLine, 2);

    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->addLayout(bodyLayout, 1);
    mainLayout->addLayout(footer);

    // The one-second timer is only prepared here; connectParts joins it to tick, and load stops
    // it.
    m_tickTimer = new QTimer(this);
    m_tickTimer->setObjectName(QStringLiteral("tickTimer"));
    m_tickTimer->setInterval(1000);
    m_tickTimer->setTimerType(Qt::PreciseTimer);

    setTabOrder(m_form->dniEdit(), m_form->nameEdit());
    setTabOrder(m_form->nameEdit(), m_form->startButton());
    resize(1280, 700);
}

void MainWindow::askAdaptation()
{
    // A grant cannot change while a test is armed or running.
    if (testArmedOrRunning()) {
        return;
    }
    if (m_adaptations->ask(m_form->dniEdit()->text(), m_form->nameEdit()->text())) {
        showAdaptation();
    }
}

void MainWindow::showAdaptation()
{
    // A grant changes the text views, the window's colours and the form's description. The
    // description reads the time limit in minutes from the form's time field.
    const Adaptation &a = m_adaptations->current();
    m_view->setAdaptation(a);
    setPalette(ExamView::windowPalette(a.highContrast));
    m_form->showAdaptation(
        adaptation::describe(a, ExamSession::timeFieldMinutes(m_form->limitTexts().time)));
}

void MainWindow::connectParts()
{
    // Qt calls the slots of one signal in connection order, so the start button is updated before
    // the adaptation check on the same change of D.N.I.
    connect(m_form->dniEdit(), &QLineEdit::textChanged, this, [this] { updateStartEnabled(); });
    connect(m_form->nameEdit(), &QLineEdit::textChanged, this, [this] { updateStartEnabled(); });
    connect(m_form->startButton(), &QPushButton::clicked, this, [this] { startTest(); });
    connect(m_form->stopButton(), &QPushButton::clicked, this, [this] { stopTest(); });
    connect(m_form->adaptationButton(), &QPushButton::clicked, this, [this] { askAdaptation(); });
    connect(m_form->dniEdit(), &QLineEdit::textChanged, this, [this](const QString &dni) {
        // The null check is needed because connectParts runs before load creates m_adaptations. If
        // the D.N.I. changes away from the one granted, the grant is withdrawn and the candidate
        // is told why.
        if (m_adaptations && m_adaptations->dniChanged(dni)) {
            showAdaptation();
            m_view->setStatus(QStringLiteral("Se retira la adaptación: se concedió a otro D.N.I."));
        }
    });
    connect(m_tickTimer, &QTimer::timeout, this, [this] { tick(); });
    // Other workstations sharing the folder tell a test in progress from one cut off
    // by the journal's last change: it is kept recent while the journal is open.
    auto *signOfLife = new QTimer(this);
    // A quarter of the sign-of-life period, in milliseconds, refreshes the journal four times
    // within each period. The timer runs from the start, whether or not a test is under way.
    signOfLife->setInterval(int(journal::kSignOfLifeSeconds * 1000 / 4));
    connect(signOfLife, &QTimer::timeout, this, [this] { m_records->keepAlive(); });
    signOfLife->start();

    TypingBox *typingBox = m_view->typingBox();
    typingBox->setKeySources(&m_seam);
    ReferenceView *referenceView = m_view->referenceView();
    connect(typingBox, &TypingBox::judged, this,
            [this](keystroke::Verdict verdict) { keyJudged(verdict); });
    // The view calls this at every wrong key of the followed session.
    m_view->onWrongKey = [this] { m_seam.beep(); };
    // Whatever changed the text (a key, a paste by any key or button, an input method,
    // an undo), the document knows; an unsaved text is the document's own modified state.
    connect(referenceView->document(), &QTextDocument::modificationChanged, this,
            [this] { m_editor->followModified(); });
    // The editor decides from the pasted length whether the paste goes through.
    referenceView->onPaste = [this](qsizetype length) { return m_editor->pasteAllowed(length); };

    // Sharing one predicate keeps the editor, the close guard and the mouse lockdown in agreement
    // on whether a test is under way.
    const auto inProgress = [this] { return testArmedOrRunning(); };
    m_editor->testInProgress = inProgress;
    m_closeGuard->testInProgress = inProgress;
    m_closeGuard->administratorPresent = [this] { showTribunalLine(); };
    m_mouseLockdown = std::make_unique<MouseLockdown>(m_seam, *m_view, m_fileMenu);
    m_mouseLockdown->testInProgress = inProgress;
    // Closing the text resets the start state. The limits become editable again only on a training
    // workstation.
    m_editor->onTextClosed = [this] {
        m_initialText.clear();
        setTextCommandsEnabled(true);
        m_form->startButton()->setEnabled(true);
        m_form->setLimitsEnabled(m_settings.training);
    };
}

void MainWindow::buildMenu()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&Archivo"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    // Each action gets an object name, a caption and a shortcut. An empty key sequence leaves the
    // action without one.
    const auto item = [this](const char *name, const QString &caption, const QKeySequence &keys) {
        QAction *action = m_fileMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    m_newAction = item("newText", QStringLiteral("&Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_openAction = item("openText", QStringLiteral("&Abrir"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveAction = item("saveText", QStringLiteral("&Guardar"), QKeySequence(Qt::CTRL | Qt::Key_G));
    m_closeTextAction = item("closeText", QStringLiteral("&Cerrar"), QKeySequence());
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("separatorBeforePrint"));
    m_printAction = item("print", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I));
    m_writeAgainAction =
        item("writeAgain", QStringLiteral("Guardar de &nuevo el resultado…"), QKeySequence());
    m_statisticsAction =
        item("statistics", QStringLiteral("&Estadísticas…"), QKeySequence(Qt::CTRL | Qt::Key_T));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("separatorBeforeQuit"));
    m_quitAction = item("quit", QStringLiteral("&Salir"), QKeySequence());

    connect(m_newAction, &QAction::triggered, this, [this] { m_editor->newCommand(); });
    connect(m_openAction, &QAction::triggered, this, [this] { m_editor->openCommand(); });
    connect(m_saveAction, &QAction::triggered, this, [this] { m_editor->saveCommand(); });
    connect(m_closeTextAction, &QAction::triggered, this, [this] { m_editor->closeTextCommand(); });
    connect(m_printAction, &QAction::triggered, this, [this] { printCommand(); });
    connect(m_writeAgainAction, &QAction::triggered, this, [this] { writeAgainCommand(); });
    connect(m_quitAction, &QAction::triggered, this, [this] { quitCommand(); });
    connect(m_statisticsAction, &QAction::triggered, this, [this] { statisticsCommand(); });
    // The records enable and disable printing and writing again themselves, as results become
    // available.
    m_records->setActions(m_printAction, m_writeAgainAction);
    buildPracticeMenu();
}

void MainWindow::buildPracticeMenu()
{
    m_practiceMenu = menuBar()->addMenu(QStringLiteral("&Prácticas"));
    m_practiceMenu->setObjectName(QStringLiteral("practiceMenu"));
    // Only a training workstation reads the practice texts.
    if (!m_settings.training) {
        m_practiceMenu->menuAction()->setVisible(false);
        return;
    }
    const QList<practice_library::Entry> entries = practice_library::list(m_practiceFolders);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const practice_library::Entry &entry = entries.at(i);
        // The caption's ampersand makes the number a mnemonic: the first entry reads "&1. title"
        // and is reached with Alt+1.
        QAction *action =
            m_practiceMenu->addAction(QStringLiteral("&%1. %2").arg(i + 1).arg(entry.title));
        action->setObjectName(QStringLiteral("practiceText%1").arg(i + 1));
        // The entry is captured by value, so each action opens its own text even after the list
        // goes away.
        connect(action, &QAction::triggered, this,
                [this, entry] { m_editor->openPracticeText(entry); });
    }
    // An empty list still shows one disabled line, so the menu explains itself.
    if (entries.isEmpty()) {
        m_practiceMenu->addAction(QStringLiteral("No se han encontrado los textos de práctica"))
            ->setEnabled(false);
    }
    m_practiceMenu->addSeparator();
    QAction *mistakes = m_practiceMenu->addAction(QStringLiteral("Práctica con mis &errores"));
    mistakes->setObjectName(QStringLiteral("mistakePractice"));
    connect(mistakes, &QAction::triggered, this, [this] { mistakePracticeCommand(); });
}

void MainWindow::setClock(exam_clock::Source source)
{
    // The source is kept so that the session rebuilt by load uses the same clock.
    m_clock = std::move(source);
    m_session.setClock(m_clock);
}

void MainWindow::load()
{
    // Whatever was copied before the program started cannot be pasted into the test.
    m_seam.clearClipboard();

    m_clipboardBlock = new ClipboardBlock(this);
    m_clipboardBlock->block(m_view->typingBox());
    // Every line edit of the figures panel is blocked, as well as the typing box. Form fields get
    // the wider Everything scope only in exam mode.
    for (QWidget *box : m_view->figuresPanel()->findChildren<QLineEdit *>()) {
        m_clipboardBlock->block(box);
    }
    // In exam mode no field takes text but from the keys: nothing pasted, dropped or
    // committed whole by an input method into the identification or the limits.
    if (!m_settings.training) {
        for (QWidget *field : m_form->fields()) {
            m_clipboardBlock->block(field, ClipboardBlock::Scope::Everything);
        }
    }

    resetReferenceFormat();

    // The fresh session replaces the one from the constructor. The grant, the records, the view's
    // following and this window's listening are all set up after it, so they attach to the session
    // that is used.
    m_session = ExamSession(
        m_settings.training ? ExamSession::Mode::Training : ExamSession::Mode::Exam, m_clock);
    m_adaptations = std::make_unique<AdaptationGrant>(m_seam, m_settings.training,
                                                      m_settings.adminPasswordHash);
    m_form->adaptationButton()->setEnabled(true);
    showAdaptation();
    m_records->followNewSession();
    m_view->follow(&m_session, true);
    m_session.addListener(this);

    m_tickTimer->stop();

    // Every workstation-dependent control is set from the one mode flag: text commands, stop, quit
    // and the figures exist only in training, and in exam mode the reference text is read-only.
    const bool e = m_settings.training;
    m_form->startButton()->setEnabled(e);
    m_form->stopButton()->setVisible(e);
    m_form->stopButton()->setEnabled(false);
    for (QAction *action :
         {m_newAction, m_openAction, m_saveAction, m_closeTextAction, m_statisticsAction}) {
        action->setVisible(e);
    }
    setTextCommandsEnabled(e);
    m_quitAction->setVisible(e);
    m_quitAction->setEnabled(e);
    m_printAction->setEnabled(false);
    m_writeAgainAction->setEnabled(false);
    m_view->figuresPanel()->setVisible(e);
    m_view->setShowsTimeLeft(e);
    m_view->referenceView()->setReadOnly(!e);
    m_form->setLimitsEnabled(e);

    m_form->showLimits(m_settings);

    // With the typing box disabled, testArmedOrRunning is false after load, whatever the mode.
    m_view->typingBox()->setEnabled(false);

    auto *credit = static_cast<QLabel *>(m_creditLabel);
    credit->setText(credit->text() + QStringLiteral("(versión %1)").arg(version::kNumber));
    // The tooltip names the settings file and whether it exists.
    credit->setToolTip(
        settings_location::describe(m_settingsPath, QFileInfo::exists(m_settingsPath)));

    startSender();
    // Once the window shows: the administrator answers over it.
    QTimer::singleShot(0, this, [this] { m_records->offerRecovery(); });
}

void MainWindow::startSender()
{
    // Nothing happens without a configured server, or when a sender already exists, so a second
    // call does not start another process.
    if (m_settings.server.isEmpty() || m_sender) {
        return;
    }
    if (const Outcome usable = server::checkConnectionName(m_settings.server); !usable) {
        // The warning waits for the event loop, so it is shown over a window that is already up.
        // Tests then only stay in the results folder.
        QTimer::singleShot(0, this, [this, usable] {
            administrator::tell(m_seam,
                                QStringLiteral("Las pruebas no se enviarán al servidor de "
                                               "actas; solo quedan en la carpeta de "
                                               "resultados.\r\n\r\n%1")
                                    .arg(usable.error()),
                                MessageIcon::Exclamation);
        });
        return;
    }
    m_sender = std::make_unique<server::SenderProcess>(server::senderProgram(),
                                                       QStringList{m_settings.server});
    // What an earlier run of the program could not send goes first.
    m_sender->catchUp(m_settings.resultsDir, QSysInfo::machineHostName());
    // From here on, the journals the records write also reach the sender.
    m_records->setJournalTap(m_sender.get());
    // The queued connection runs the update later on the window's event loop, not inside the
    // sender's signal.
    connect(
        m_sender.get(), &server::SenderProcess::statusChanged, this, [this] { showServerStatus(); },
        Qt::QueuedConnection);
    showServerStatus();
}

void MainWindow::showServerStatus()
{
    // In exam mode, the line is hidden while a test is armed or running. It is also hidden when
    // there is no sender.
    if (!m_sender || (!m_settings.training && testArmedOrRunning())) {
        m_serverStatus->hide();
        return;
    }
    const server::SenderProcess::Status status = m_sender->status();
    QString text;
    // The cases are checked in order. For example, a sender that has tried, is reachable, has no
    // problem and has 3 pending shows "enviando (3 pendientes)".
    if (!status.tried) {
        text = QStringLiteral("Servidor de actas: conectando…");
    } else if (status.ended) {
        text = QStringLiteral("Servidor de actas: no se envía nada. %1\nLas pruebas siguen y "
                              "quedan en la carpeta; se enviarán al abrir de nuevo el programa, "
                              "una vez corregido.")
                   .arg(status.problem.simplified());
    } else if (!status.reachable || !status.problem.isEmpty()) {
        text = QStringLiteral("Servidor de actas sin conexión: %1\nLas pruebas siguen y quedan "
                              "en la carpeta; lo pendiente (%2) se envía al volver.")
                   .arg(status.problem.simplified()) // the server's message in one line
                   .arg(status.pending);
    } else if (status.pending > 0) {
        text = status.pending == 1 ? QStringLiteral("Servidor de actas: enviando (1 pendiente).")
                                   : QStringLiteral("Servidor de actas: enviando (%1 pendientes).")
                                         .arg(status.pending);
    } else {
        text = QStringLiteral("Servidor de actas: todo enviado.");
    }
    m_serverStatus->setText(text);
    // Red marks a sender that has tried and either cannot reach the server or reports a problem.
    // An ended sender with a problem is red too.
    m_serverStatus->setStyleSheet(status.tried && (!status.reachable || !status.problem.isEmpty())
                                      ? QStringLiteral("color: #b00000;")
                                      : QString());
    m_serverStatus->show();
}

void MainWindow::activate()
{
    // The D.N.I. field takes focus only when it can take input, so a test in progress keeps its
    // focus.
    if (m_form->dniEdit()->isEnabled() && m_form->dniEdit()->isVisible()) {
        m_form->dniEdit()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void MainWindow::unload()
{
    // Unloading runs once: the destructor, closeEvent and commitDataRequest can all reach it. It
    // stops the ticks and lifts every clipboard block.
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
    // The base handler runs first. Then each activation of the window puts the focus back where
    // activate decides.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        activate();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A session end that was allowed has unloaded the window already; the close
    // that follows it must not ask again.
    if (!m_unloaded && !m_closeGuard->mayClose()) {
        event->ignore();
        return;
    }
    // Unloading before accepting makes a second close skip the guard.
    unload();
    event->accept();
}

void MainWindow::commitDataRequest(QSessionManager &manager)
{
    // Once unloaded, the window has already agreed to end, so it is not asked again.
    if (m_unloaded) {
        return;
    }
    // Cancelling through the session manager keeps the desktop session from ending while the guard
    // refuses.
    if (!m_closeGuard->sessionMayEnd(manager)) {
        manager.cancel();
        return;
    }
    unload();
}

void MainWindow::quitCommand()
{
    // In exam mode the command does nothing, and its action is also hidden and disabled by load.
    if (m_settings.training) {
        close();
    }
}

void MainWindow::setTextCommandsEnabled(bool enabled)
{
    for (QAction *action : {m_newAction, m_openAction, m_saveAction, m_closeTextAction,
                            m_statisticsAction, m_practiceMenu->menuAction()}) {
        // Outside training these stay disabled whatever `enabled` says. The practice menu's own
        // action is switched along with the text commands.
        action->setEnabled(enabled && m_settings.training);
    }
}

QString MainWindow::typedText() const
{
    // The typing box's raw text is given with CR LF line breaks, the form the session counts.
    return ansi_codec::withCrLf(m_view->typingBox()->typedRawText());
}

// A test runs (armed or under way) exactly while the typing box is enabled and the
// reference view is locked.
bool MainWindow::testArmedOrRunning() const
{
    // In exam mode the reference view is always read-only, so there the state follows the typing
    // box alone.
    return m_view->typingBox()->isEnabled() && m_view->referenceView()->isReadOnly();
}

void MainWindow::printCommand()
{
    m_records->printResults();
}

void MainWindow::writeAgainCommand()
{
    m_records->writeAgainCommand(m_form->dniEdit()->text());
}

void MainWindow::mistakePracticeCommand()
{
    // Like the text commands, this waits until the editor allows commands. A failure is shown to
    // the administrator, and the editor shows nothing.
    if (!m_editor->commandsAvailable()) {
        return;
    }
    const TestRecords::MistakePractice practice =
        m_records->mistakePractice(m_form->dniEdit()->text());
    if (!practice.outcome) {
        administrator::tell(m_seam, practice.outcome.error(), MessageIcon::Exclamation);
        return;
    }
    m_editor->showMistakePractice(practice.text, practice.title);
}

void MainWindow::statisticsCommand()
{
    // The statistics are for the D.N.I. typed in the form, shown over this window.
    if (m_editor->commandsAvailable()) {
        m_records->showStatistics(this, m_form->dniEdit()->text());
    }
}
