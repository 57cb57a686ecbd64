// SPDX-License-Identifier: GPL-3.0-or-later
// What each test leaves behind, kept by the main window: the keystroke journal, the
// results file and its printed copies, the training statistics and history, and at
// the start of an exam workstation the recovery of tests cut off.
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/history/history_store.h"
#include "core/journal/journal_writer.h"
#include "core/practice/mistake_practice.h"
#include "core/results_document.h"
#include "core/statistics/test_statistics.h"
#include "platform/seam.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class ExamView;
class StatisticsWindow;
class QAction;
class QWidget;

class TestRecords
{
public:
    TestRecords(Seam &seam, const ExamSettings &settings, ExamSession &session, ExamView &view);
    ~TestRecords();
    TestRecords(const TestRecords &) = delete;
    TestRecords &operator=(const TestRecords &) = delete;

    // The session was made again (at load): no journal, statistics in training mode.
    void followNewSession();
    // The menu's print and write-again commands, enabled as the records allow.
    void setActions(QAction *print, QAction *writeAgain);

    // Opens the journal of the test about to start with `in` and the limit fields as
    // they read; false when the test must not start (exam mode without a journal).
    bool openJournal(const ExamSession::StartInputs &in, const journal::FieldTexts &fieldTexts);
    void closeJournal();
    // The journal of the test that is starting or ran last; none when it could not
    // be opened in training mode.
    const journal::Writer *journal() const { return m_journal.get(); }
    // Who receives every journal line as well (the evidence server's sender); none: nobody.
    void setJournalTap(journal::Tap *tap) { m_journalTap = tap; }
    // The journal's sign of life, for the other workstations sharing the folder.
    void keepAlive();

    // Writes the results file of the test that ended; says so when it, or part of
    // the journal, could not be written.
    void writeResults(const results_document::Document &document);
    // After a results file or a journal that could not be written: the administrator
    // writes them again, to the results folder once it has room or to another folder.
    void writeAgainCommand(const QString &dni);
    // Two copies of the results file on the default printer, with the re-print question.
    void printResults();

    // Notes the journal of the test as incomplete or whole when that has changed.
    void noteJournalState();
    // The last test's results file or part of its journal is held only in memory.
    bool somethingUnsaved() const;
    // Whether a close may go on: with nothing unsaved, or when the user accepts the loss.
    bool confirmUnsavedLoss();

    // In exam mode, the tests a kill or a power cut left without an end on this
    // workstation: the administrator recovers each one or sets it aside.
    void offerRecovery();

    // Keeps a training test that has ended in the history under `textTitle` (the
    // settings' exam title when empty), as practice or not; says why not when it cannot.
    void recordTrainingHistory(const QString &textTitle, bool practice);
    // A practice text of Spanish words rich in the letters and pairs `dni` missed most
    // in the last tests of the history, and its title; or why there is none.
    struct MistakePractice
    {
        Outcome outcome;
        QString text;
        QString title;
    };
    MistakePractice mistakePractice(const QString &dni);
    // The Spanish word list the practice is made from; Debian's unless another is given.
    void setWordListPath(const QString &path) { m_wordListPath = path; }
    // The statistics of the last training test and the history of `dni`, in the one
    // statistics window: opened the first time, brought to the front after that.
    void showStatistics(QWidget *parent, const QString &dni);
    // Where training tests are kept; the user's data folder unless another is given.
    void setHistoryPath(const QString &path) { m_historyPath = path; }

private:
    // Shows the last test and the history of `dni` in the statistics window, when open.
    void refreshStatistics(const QString &dni);
    QString incompleteNotesPath() const;
    void setPrintEnabled(bool enabled);
    void refreshActions();
    // Hands the journal set aside at `path` to the journal tap (the evidence server).
    void sendSetAside(const QString &path);

    Seam &m_seam;
    const ExamSettings &m_settings;
    ExamSession &m_session;
    ExamView &m_view;
    QAction *m_printAction = nullptr;
    QAction *m_writeAgainAction = nullptr;
    // Listeners of the session: the journal of the test and, in training mode, its
    // statistics.
    std::unique_ptr<journal::Writer> m_journal;
    journal::Tap *m_journalTap = nullptr;
    statistics::Recorder m_statistics;
    history::Store m_history;
    // Training tests on their way into the history, which another program may hold.
    history::SaveQueue m_historySaves{m_history};
    // The statistics window while it is open; it deletes itself when closed.
    QPointer<StatisticsWindow> m_statisticsWindow;
    QString m_historyPath = history::Store::defaultPath();
    QString m_wordListPath = mistake_practice::defaultWordListPath();
    bool m_journalNotedIncomplete = false;
    // The last test's results file could not be written: whatever the file holds
    // (an earlier test of the same D.N.I.) is not this result and is not printed.
    bool m_resultNotWritten = false;
    // The last test's results file as composed, held until it is on a disk, and where
    // it was last written.
    QByteArray m_resultsBytes;
    QString m_resultsPath;
};
