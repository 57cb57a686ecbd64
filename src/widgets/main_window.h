// SPDX-License-Identifier: GPL-3.0-or-later
// The one window of the program. It owns the settings, the exam in progress and
// every control, and lists every handler. The handlers are defined next to the
// logic of their subsystem: start-up here, the typing test in engine/, results and
// printing in results/, exam texts in texts/, lockdown and closing in lockdown/.
#pragma once

#include "core/exam_clock.h"
#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/history/history_store.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_writer.h"
#include "core/statistics/test_statistics.h"
#include "platform/seam.h"

#include <QFont>
#include <QMainWindow>
#include <QPoint>

#include <memory>
#include <optional>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QSessionManager;
class ReferenceView;
class TypingBox;
class ClipboardBlock;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `programDir` is the folder that holds the program. The settings come from
    // `settingsFile` when given, else from the Tecleaduras.ini in that folder.
    explicit MainWindow(Seam &seam, const QString &programDir, QWidget *parent = nullptr,
                        const QString &settingsFile = QString());
    ~MainWindow() override;

    const ExamSettings &settings() const { return m_settings; }
    const ExamSession &session() const { return m_session; }
    // The file the reference view's text was last opened from or saved to.
    const QString &textFile() const { return m_textFile; }
    // The reference text as the last test started (empty after the text is closed),
    // and the last display line of the view brought into sight while typing it.
    const QString &initialText() const { return m_initialText; }
    int lastLine() const { return m_lastLine; }
    const QString &settingsPath() const { return m_settingsPath; }

    // The reference view's text with CR LF line breaks, the positions the engine uses.
    QString referenceText() const;
    void setReferenceText(const QString &text);
    // The typing box's text with CR LF line breaks.
    QString typedText() const;

    // Start-up and shutdown.
    void readSettings(const QString &settingsPath);
    void load();
    void activate();
    void unload();

    // Identification and start.
    void updateStartEnabled();
    void dniKeyPress(int &code);
    void startTest();
    void resetReferenceFormat();

    // Keystroke evaluation.
    void typingKeyDown(int &keyCode, int shift);
    void typingKeyPress(int &code);
    void markTyped();

    // Clock, end of test and scoring. The clock the seconds of a test are read from
    // is the system's monotonic clock unless another is handed in.
    void setClock(exam_clock::Source source) { m_clock = std::move(source); }
    void tick();
    void stopTest();
    void endTest();
    void showCounters();
    void showGrades();

    // Results file and printing.
    void writeResults();
    // After a results file or a journal that could not be written: the administrator
    // writes them again, to the results folder once it has room or to another folder.
    void writeAgainCommand();
    void printCommand();
    void printResults();

    // Training statistics and history: only in training mode, outside a test.
    void statisticsCommand();
    // The journal of the test that is starting or ran last; none when it could not
    // be opened in training mode.
    const journal::Writer *journal() const { return m_journal.get(); }
    // Where training tests are kept; the user's data folder unless another is given.
    void setHistoryPath(const QString &path) { m_historyPath = path; }

    // Exam texts.
    void loadExamText();
    void openTextFile();
    void openCommand();
    bool confirmSave();
    void newCommand();
    void closeTextCommand();
    void saveCommand();
    bool referencePasteAllowed(qsizetype length);

    // Lockdown and close guard.
    void referenceMouseDown(Qt::MouseButton button, QPoint globalPos);
    void referenceMouseUp(Qt::MouseButton button);
    void typingMouseDown(Qt::MouseButton button, QPoint globalPos);
    void typingMouseUp(Qt::MouseButton button);
    void queryClose(bool &cancel);
    void quitCommand();
    void commitDataRequest(QSessionManager &manager);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void buildMenu();
    QList<QWidget *> textBoxes() const; // the six plain text boxes
    MessageAnswer message(const QString &text, MessageIcon icon = MessageIcon::None);
    void sendEndKey();
    bool testInProgress() const;
    // The commands that open, create, save or close a text: only in training mode,
    // and never while a test is armed or running.
    bool textCommandsAvailable() const;
    void setTextCommandsEnabled(bool enabled);
    // In exam mode, a D.N.I. that already has a result starts again only with the
    // administration password, and never while its test is in progress elsewhere.
    bool allowRetest();
    // What the D.N.I. typed already has in the results folder: a test in progress, a
    // test cut off, a results file or a journal, found whatever their letter case.
    journal::Standing standing() const;
    // Milliseconds on the test clock since the first key of the test.
    qint64 msSinceFirstKey() const;
    // Ends the test when its clock has reached the time limit; true when it did.
    bool endIfTimeIsUp();
    void endByTime();
    QFont examFont() const;
    // Opens the journal of the test about to start with `in`; false when the test must
    // not start (exam mode without a journal).
    bool openJournal(const ExamSession::StartInputs &in);
    void closeJournal();
    // In exam mode, the tests a kill or a power cut left without an end on this
    // workstation: the administrator recovers each one or sets it aside.
    void offerRecovery();
    // Where this workstation notes the journals it could not write whole.
    QString incompleteNotesPath() const;
    // Notes the journal of the test as incomplete or whole when that has changed.
    void noteJournalState();
    // The last test's results file or part of its journal is held only in memory.
    bool somethingUnsaved() const;
    // Asks for the administration password with `prompt`; whether the right one came.
    bool administratorAgrees(const QString &prompt);
    // Whether a close may go on: with nothing unsaved, or when the user accepts the loss.
    bool confirmUnsavedLoss();
    // Keeps a training test that has ended in the history; says why not when it cannot.
    void recordTrainingHistory();
    // The session's unsaved-text flag from the reference view's document, in training.
    void followTextModified();
    // The status line in the error colour, or in the normal one.
    void setStatusColor(bool error);
    // The time, the three speed limits and the accuracy limit.
    void setLimitFieldsEnabled(bool enabled);

    Seam &m_seam;
    ExamSettings m_settings;
    // The one owner of the test: phase, counters, clock, verdicts, print count and
    // the close rule. Made again for the mode the settings give at each load.
    ExamSession m_session{ExamSession::Mode::Exam};
    // Listeners of the session: the journal of the test and, in training mode, its
    // statistics. Declared after the session, so they go first.
    std::unique_ptr<journal::Writer> m_journal;
    statistics::Recorder m_statistics;
    history::Store m_history;
    // Training tests on their way into the history, which another program may hold.
    history::SaveQueue m_historySaves{m_history};
    QString m_historyPath = history::Store::defaultPath();
    std::optional<qint64> m_firstKeyMs; // the clock's reading at the first key
    QString m_initialText;              // the reference text as the test started
    QString m_textFile;
    int m_lastLine = 0; // the last display line brought into view
    exam_clock::Source m_clock = exam_clock::monotonic();
    QString m_programDir;
    QString m_settingsPath;
    FileDialogRequest m_fileDialog; // shared by the open and save dialogs; keeps the last name
    ClipboardBlock *m_clipboardBlock = nullptr;
    bool m_unloaded = false;
    // A close request is being decided; another one meanwhile (a second signal, a
    // second click) is ignored instead of opening a second password box.
    bool m_decidingClose = false;
    // The last test's results file could not be written: whatever the file holds
    // (an earlier test of the same D.N.I.) is not this result and is not printed.
    bool m_resultNotWritten = false;
    // The last test's results file as composed, held until it is on a disk, and where
    // it was last written.
    QByteArray m_resultsBytes;
    QString m_resultsPath;
    bool m_journalNotedIncomplete = false;
    // Document position of the end of the typed text in the reference view: the
    // engine counts a line break as two characters, the document as one.
    int m_markPosition = 0;

    ReferenceView *m_referenceView = nullptr;
    TypingBox *m_typingBox = nullptr;
    QLineEdit *m_dniEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLineEdit *m_timeEdit = nullptr;
    QLineEdit *m_accuracyEdit = nullptr;
    QLineEdit *m_minimumToScoreEdit = nullptr;
    QLineEdit *m_minimumToPassEdit = nullptr;
    QLineEdit *m_maximumEdit = nullptr;
    QGroupBox *m_resultsFrame = nullptr;
    QLineEdit *m_hitsBox = nullptr;
    QLineEdit *m_errorsBox = nullptr;
    QLineEdit *m_hitsPerMinuteBox = nullptr;
    QLineEdit *m_minutesBox = nullptr;
    QLineEdit *m_secondsBox = nullptr;
    QLabel *m_exactRateLabel = nullptr;
    QLabel *m_speedGradeLabel = nullptr;
    QLabel *m_accuracyPercentLabel = nullptr;
    QLabel *m_accuracyGradeLabel = nullptr;
    QLabel *m_finalGradeLabel = nullptr;
    QLabel *m_creditLabel = nullptr;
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
};
