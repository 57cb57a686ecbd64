// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window: the candidate's identification, the limits of the test, the
// start and stop buttons and the menu, around the exam view. It starts, stops and
// ends the tests of one session and hands the rest to its parts: the exam view shows
// the test, the training editor keeps the text, the test records keep what a test
// leaves behind, the close guard decides a close.
#pragma once

#include "core/exam_clock.h"
#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/journal/journal_writer.h"
#include "core/rhythm.h"
#include "platform/seam.h"
#include "widgets/window_settings.h"

#include <QMainWindow>
#include <QPoint>

#include <memory>

class AdaptationGrant;
class CloseGuard;
class ClipboardBlock;
class ExamView;
class MouseLockdown;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSessionManager;
class QTimer;
class RetestGate;
class StartForm;
class TestRecords;
class TrainingEditor;
namespace server {
class SenderProcess;
}

class MainWindow : public QMainWindow, private SessionListener
{
    Q_OBJECT

public:
    MainWindow(Seam &seam, WindowSettings settings, QWidget *parent = nullptr);
    ~MainWindow() override;

    const ExamSettings &settings() const { return m_settings; }
    const QString &settingsPath() const { return m_settingsPath; }
    const ExamSession &session() const { return m_session; }
    ExamView &view() const { return *m_view; }
    TrainingEditor &editor() const { return *m_editor; }
    TestRecords &records() const { return *m_records; }

    // The reference text as the last test started (empty after the text is closed).
    const QString &initialText() const { return m_initialText; }
    // The typing box's text with CR LF line breaks.
    QString typedText() const;

    // The clock the seconds of a test are read from: the system's monotonic clock
    // unless another is handed in.
    void setClock(exam_clock::Source source);

    void activate();
    void unload();

    // The test: start, the clock's tick, stop, end.
    void startTest();
    void tick();
    void stopTest();
    // Writes the results file of the last test from what the window shows.
    void writeResults();

    // The menu's commands.
    void printCommand();
    void writeAgainCommand();
    void statisticsCommand();
    void mistakePracticeCommand();
    void quitCommand();
    void commitDataRequest(QSessionManager &manager);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onEvent(const SessionEvent &event) override;
    void buildForm();
    void buildMenu();
    void buildPracticeMenu();
    void load();
    void connectParts();
    void updateStartEnabled();
    void resetReferenceFormat();
    // The adaptation box (exam mode: after the password), then its look on the window.
    void askAdaptation();
    void showAdaptation();
    bool testArmedOrRunning() const;
    // The open, new, save and close commands, and the statistics: only in training
    // mode, and never while a test is armed or running.
    void setTextCommandsEnabled(bool enabled);
    void keyJudged(keystroke::Verdict verdict);
    void endByTime();
    void endTest();
    void showFigures();
    // The evidence server named in the settings: the sending program, started at load.
    void startSender();
    // Whether the server can be reached, for the administrator: never shown to the
    // candidate while an exam test is armed or running.
    void showServerStatus();
    // The findings of keys that no hand typed in the last test, for the administrator.
    void showTribunalLine();

    Seam &m_seam;
    ExamSettings m_settings;
    QString m_settingsPath;
    QStringList m_practiceFolders; // where the practice texts are looked for
    exam_clock::Source m_clock = exam_clock::monotonic();
    // The one owner of the test: phase, counters, clock, verdicts, print count and
    // the close rule.
    ExamSession m_session;
    QString m_initialText; // the reference text as the test started
    bool m_unloaded = false;

    ExamView *m_view = nullptr;
    std::unique_ptr<TrainingEditor> m_editor;
    std::unique_ptr<TestRecords> m_records;
    std::unique_ptr<RetestGate> m_retestGate;
    std::unique_ptr<CloseGuard> m_closeGuard;
    std::unique_ptr<AdaptationGrant> m_adaptations;
    std::unique_ptr<MouseLockdown> m_mouseLockdown;
    ClipboardBlock *m_clipboardBlock = nullptr;
    // Destroyed after the test records, whose journal hands it every line.
    std::unique_ptr<server::SenderProcess> m_sender;
    QLabel *m_serverStatus = nullptr;
    // The keys of the last test, for the rhythm rules, and the line that says what they
    // found: shown only once the administration password has been given.
    rhythm::Recorder m_keys;
    QLabel *m_tribunalLine = nullptr;

    StartForm *m_form = nullptr;
    QWidget *m_creditLabel = nullptr;
    QTimer *m_tickTimer = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_closeTextAction = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_writeAgainAction = nullptr;
    QAction *m_statisticsAction = nullptr;
    QAction *m_quitAction = nullptr;
    // Training only: the practice texts installed with the program and the practice
    // made from the candidate's mistakes.
    QMenu *m_practiceMenu = nullptr;
};
