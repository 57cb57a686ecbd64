// SPDX-License-Identifier: GPL-3.0-or-later
// What each test leaves behind: its keystroke journal, its results file (held in
// memory until it is on a disk, and written again at the administrator's word), the
// printed copies, and in training mode its statistics and the history of the
// candidate's tests; at the start of an exam workstation, the tests a kill or a power
// cut left without an end.
#include "widgets/test_records.h"

#include "core/ansi_codec.h"
#include "core/journal/journal_reader.h"
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/results_reader.h"
#include "core/safe_read.h"
#include "core/version.h"
#include "widgets/administrator.h"
#include "widgets/exam_view.h"
#include "widgets/statistics/statistics_window.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

// Keeps references to the seam, settings, session and view, so each must outlive these records;
// only the failure hook of the history save queue is set up here.
TestRecords::TestRecords(Seam &seam, const ExamSettings &settings, ExamSession &session,
                         ExamView &view)
    : m_seam(seam), m_settings(settings), m_session(session), m_view(view)
{
    // Reached for a test that waited in the queue and then failed; recordTrainingHistory speaks
    // only of an immediate failure and of the first wait, so this hook is the only word on a later
    // loss.
    m_historySaves.onFailure = [this](const Outcome &why) {
        administrator::tell(m_seam,
                            QStringLiteral("Una prueba que esperaba a que el historial de "
                                           "entrenamiento quedara libre no se ha podido guardar "
                                           "en él.\r\n\r\n%1")
                                .arg(why.error()),
                            MessageIcon::Exclamation);
    };
}

TestRecords::~TestRecords()
{
    // Closing the journal takes its writer off the session's listeners before it is destroyed; the
    // statistics listener goes next, so the session keeps no pointer into these records.
    closeJournal();
    m_session.removeListener(&m_statistics);
}

void TestRecords::followNewSession()
{
    // The previous session's journal writer must not listen to the new session; the statistics
    // then attach to the new session.
    closeJournal();
    m_statistics.attachInTraining(m_session);
}

void TestRecords::setActions(QAction *print, QAction *writeAgain)
{
    // Either action may be null: every use checks, so the records work before or without a menu.
    m_printAction = print;
    m_writeAgainAction = writeAgain;
}

void TestRecords::setPrintEnabled(bool enabled)
{
    if (m_printAction) {
        m_printAction->setEnabled(enabled);
    }
}

void TestRecords::refreshActions()
{
    // Write again stays enabled exactly while somethingUnsaved holds; printing follows the
    // session's own permission.
    if (m_writeAgainAction) {
        m_writeAgainAction->setEnabled(somethingUnsaved());
    }
    setPrintEnabled(m_session.printAllowed());
}

void TestRecords::keepAlive()
{
    // Does nothing when no journal is open, as in a training test whose journal could not be
    // opened.
    if (m_journal) {
        m_journal->keepAlive();
    }
}

bool TestRecords::confirmUnsavedLoss()
{
    // Nothing to lose: closing goes ahead without a question.
    if (!somethingUnsaved()) {
        return true;
    }
    // The default answer is No, so only an explicit Yes lets the program close and drop the bytes
    // held in memory.
    return m_seam.showMessage(
               {QStringLiteral("El resultado de la última prueba no está guardado entero en el "
                               "disco: solo lo tiene este programa abierto.\r\n\r\n"
                               "Sí: cerrar igualmente y perder lo que no se ha guardado.\r\n"
                               "No: seguir abierto para guardarlo con «Archivo» → «Guardar de "
                               "nuevo el resultado…»."),
                QString(version::kApplicationTitle), MessageButtons::YesNo,
                MessageIcon::Exclamation, MessageAnswer::No}) == MessageAnswer::Yes;
}

void TestRecords::writeResults(const results_document::Document &d)
{
    // The path comes from the results folder, prefix and D.N.I.; the composed bytes are kept so
    // that writeAgainCommand can write the very same text later, to this folder or another.
    m_resultsPath = results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, d.dni);
    m_resultsBytes = results_document::compose(d);
    const Outcome e = results_document::write(m_settings.resultsDir, m_resultsPath, m_resultsBytes);
    // Remembered for somethingUnsaved, printResults and writeAgainCommand; the session records the
    // attempt either way.
    m_resultNotWritten = !e.ok();
    m_session.recordResultsWritten(m_resultsPath, e);
    // The note of the journal's state is brought up to date before write again is enabled from the
    // same state.
    noteJournalState();
    if (m_writeAgainAction) {
        m_writeAgainAction->setEnabled(somethingUnsaved());
    }
    // No journal counts as whole, so a training test without one is judged by the results file
    // alone.
    const bool journalWhole = !m_journal || m_journal->complete();
    // Silent only when both the file and the journal are whole.
    if (e.ok() && journalWhole) {
        return;
    }
    // A lost result must never go unnoticed: the figures stay on screen and the
    // exam board is told where the file should have been and why it is not. The
    // journal's state is told here, at the end, never in the candidate's way.
    QString text;
    // Either the failure with its path and reason, or, when only the journal fell short, the path
    // where the file did go.
    if (!e.ok()) {
        text = QStringLiteral("No se ha podido guardar el resultado del examen en el fichero") +
               QStringLiteral("\r\n") + QDir::toNativeSeparators(m_resultsPath) +
               QStringLiteral("\r\n\r\n") + e.error();
    } else {
        text = QStringLiteral("El resultado se ha guardado en el fichero\r\n%1")
                   .arg(QDir::toNativeSeparators(m_resultsPath));
    }
    if (!journalWhole) {
        text += QStringLiteral("\r\n\r\nEl diario de la prueba no se ha podido escribir entero "
                               "(faltan %1 líneas):\r\n%2")
                    .arg(m_journal->linesMissing())
                    .arg(m_journal->status().error());
    }
    text += QStringLiteral("\r\n\r\nEste equipo guarda la prueba entera mientras el programa siga "
                           "abierto: el administrador puede volver a escribirla con «Archivo» → "
                           "«Guardar de nuevo el resultado…», en la misma carpeta cuando haya "
                           "sitio o en otra.");
    // Critical when the results file is lost, Exclamation when only the journal is short.
    administrator::tell(m_seam, text, e.ok() ? MessageIcon::Exclamation : MessageIcon::Critical);
}

QString TestRecords::incompleteNotesPath() const
{
    // The notes file lies in the same folder as the training history file.
    return QFileInfo(m_historyPath).dir().filePath(QStringLiteral("diarios-incompletos.txt"));
}

void TestRecords::noteJournalState()
{
    const bool journalWhole = !m_journal || m_journal->complete();
    // journalWhole equal to the noted flag means the note is stale: noted false with the journal
    // now short (false == false) writes the mark; noted true with the journal caught up (true ==
    // true) clears it. Without a journal nothing is noted.
    if (m_journal && journalWhole == m_journalNotedIncomplete) {
        // Best effort: the note only changes what a later start says of this journal.
        m_journalNotedIncomplete = !journalWhole;
        (void)journal::markIncomplete(incompleteNotesPath(), m_journal->path(), !journalWhole);
    }
}

bool TestRecords::somethingUnsaved() const
{
    // True while the results file failed or an open journal still misses lines; each clears only
    // after a later successful write.
    return m_resultNotWritten || (m_journal && !m_journal->complete());
}

void TestRecords::writeAgainCommand(const QString &dni)
{
    // With nothing unsaved the command does nothing, not even ask for the password.
    if (!somethingUnsaved()) {
        return;
    }
    const QString title = QString(version::kApplicationTitle);
    // In training no password is asked; in an exam a wrong or refused password ends the command
    // with nothing written.
    if (!m_settings.training) {
        if (!administrator::agrees(
                m_seam, m_settings.adminPasswordHash,
                QStringLiteral(
                    "Para volver a guardar el resultado, contraseña de administración"))) {
            administrator::tell(m_seam,
                                QStringLiteral("Contraseña incorrecta: no se ha guardado nada."),
                                MessageIcon::Exclamation);
            return;
        }
    }
    const std::optional<QString> answer = m_seam.askText(
        title,
        QStringLiteral("Carpeta donde guardar el fichero de resultados y el diario.\n"
                       "Déjela como está para la carpeta de resultados:"),
        QDir::toNativeSeparators(m_settings.resultsDir));
    // A cancelled folder question ends the command; nothing is written.
    if (!answer) {
        return;
    }
    // A blank answer means the results folder; the comparison is on absolute paths, so a relative
    // name of the same folder counts as the same.
    const QString folder = answer->trimmed().isEmpty() ? m_settings.resultsDir : answer->trimmed();
    const bool sameFolder =
        QFileInfo(folder).absoluteFilePath() == QFileInfo(m_settings.resultsDir).absoluteFilePath();
    QStringList done;
    QStringList failed;
    // The results file is written again when the first write failed, or always when another folder
    // is chosen, from the bytes kept by writeResults; the path and the flag change only on
    // success.
    if (m_resultNotWritten || !sameFolder) {
        const QString path = results_document::path(folder, m_settings.resultsPrefix, dni);
        const Outcome written = results_document::write(folder, path, m_resultsBytes);
        m_session.recordResultsWritten(path, written);
        if (written) {
            m_resultNotWritten = false;
            m_resultsPath = path;
            done.append(
                QStringLiteral("Fichero de resultados: %1").arg(QDir::toNativeSeparators(path)));
        } else {
            failed.append(written.error());
        }
    }
    if (m_journal) {
        // The journal of the results folder catches up whenever it can; a copy of the
        // whole test goes beside a results file written elsewhere.
        const Outcome again = m_journal->writeAgain();
        if (sameFolder) {
            if (again) {
                done.append(
                    QStringLiteral("Diario: %1").arg(QDir::toNativeSeparators(m_journal->path())));
            } else {
                failed.append(again.error());
            }
        } else {
            QString copy;
            const Outcome copied = m_journal->writeCopy(folder, &copy);
            if (copied) {
                done.append(QStringLiteral("Diario: %1").arg(QDir::toNativeSeparators(copy)));
            } else {
                failed.append(copied.error());
            }
        }
    }
    // The note, the actions and the print permission are brought up to date whatever failed,
    // before the report.
    noteJournalState();
    refreshActions();
    setPrintEnabled(m_session.printAllowed());
    // All written: one Information message listing what was saved; otherwise a Critical one
    // listing the failures first and then whatever did get saved.
    if (failed.isEmpty()) {
        administrator::tell(m_seam,
                            QStringLiteral("Guardado.\r\n") + done.join(QStringLiteral("\r\n")),
                            MessageIcon::Information);
    } else {
        administrator::tell(m_seam,
                            QStringLiteral("No se ha podido guardar todo.\r\n\r\n") +
                                failed.join(QStringLiteral("\r\n")) +
                                (done.isEmpty() ? QString()
                                                : QStringLiteral("\r\n\r\nGuardado:\r\n") +
                                                      done.join(QStringLiteral("\r\n"))),
                            MessageIcon::Critical);
    }
}

namespace {

const QString kPrintCaption = QStringLiteral("Imprimir examen");

} // namespace

void TestRecords::printResults()
{
    // Disabled for the whole attempt, so a second press during a dialog or the printing cannot
    // start another; each way out enables it again.
    setPrintEnabled(false);

    // A repeat print needs a Yes; the count is written with the locale's digits, e.g. 1 gives "1
    // vez" and 3 gives "3 veces". No, or closing the question, ends with nothing printed.
    if (m_session.printCount() != 0) {
        const QString times =
            m_session.printCount() == 1 ? QStringLiteral("vez") : QStringLiteral("veces");
        const QString question =
            QStringLiteral("El documento ya ha sido impreso %1 %2.\rDesea volver a imprimirlo?")
                .arg(QLocale().toString(m_session.printCount()), times);
        if (m_seam.showMessage({question, kPrintCaption, MessageButtons::YesNo,
                                MessageIcon::Question, MessageAnswer::No}) != MessageAnswer::Yes) {
            setPrintEnabled(true);
            return;
        }
    }

    m_view.statusLabel()->setText(QStringLiteral("Enviando resultado a impresora ..."));
    // Printing blocks the window; paint the status now so it is seen meanwhile.
    m_view.statusLabel()->repaint();

    // Every failure ends the same way: the status cleared, the failure recorded in the session,
    // the reason shown (with the closing note in an exam), and print enabled again.
    const auto fail = [this](QString reason) {
        m_view.statusLabel()->clear();
        m_session.recordPrintAttempt(Outcome::failure(reason));
        if (!m_settings.training) {
            reason += QStringLiteral("\r\n\r\nEl resultado no se ha impreso. El administrador "
                                     "puede cerrar el programa con la contraseña de "
                                     "administración.");
        }
        m_seam.showMessage(
            {reason, kPrintCaption, MessageButtons::Ok, MessageIcon::Critical, MessageAnswer::Ok});
        setPrintEnabled(true);
    };

    // Follows the member: the path of the last results file written.
    const QString &path = m_resultsPath;
    // What is printed is the file on disk, so a result held only in memory is never printed.
    if (m_resultNotWritten) {
        fail(QStringLiteral("No se ha impreso el documento: el resultado de esta prueba no se ha "
                            "podido guardar en el fichero de resultados %1.")
                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The folder is shared: what lies under the file's name now is read with a limit.
    const WholeRead file = readWhole(path, results_reader::kMaxBytes);
    // A failed read stops the print before anything reaches the printer, with the reason readWhole
    // gives for the path.
    if (!file.ok()) {
        fail(QStringLiteral("No se ha impreso el documento: no se puede leer el fichero de "
                            "resultados %1 (%2).")
                 .arg(QDir::toNativeSeparators(path), file.reason(path)));
        return;
    }
    // The file's bytes are decoded with the ANSI codec and end with a line break.
    const QString document = ansi_codec::decode(file.bytes) + QStringLiteral("\r\n");

    // Two copies of the same text; a failed second copy gets its own wording, since one copy is
    // already out, and the attempt is still recorded as failed.
    const Outcome firstCopy = m_seam.printText(document);
    if (!firstCopy) {
        fail(QStringLiteral("No se ha impreso el documento.\r\n") + firstCopy.error());
        return;
    }
    const Outcome secondCopy = m_seam.printText(document);
    if (!secondCopy) {
        fail(QStringLiteral("Solo se ha impreso una de las dos copias del documento.\r\n") +
             secondCopy.error());
        return;
    }

    // Success is recorded only once both copies have gone.
    m_session.recordPrintAttempt(Outcome::success());
    m_view.statusLabel()->clear();
    m_seam.showMessage({QStringLiteral("El documento ha sido enviado a la impresora."),
                        kPrintCaption, MessageButtons::Ok, MessageIcon::Information,
                        MessageAnswer::Ok});
    setPrintEnabled(true);
}

bool TestRecords::openJournal(const ExamSession::StartInputs &in,
                              const journal::FieldTexts &fieldTexts)
{
    // Any journal of an earlier test is closed first, so a failed open leaves none: m_journal
    // stays empty.
    closeJournal();
    const QString results =
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, in.dni);
    // The journal's path derives from the results file this D.N.I. will get, and that results path
    // goes into its header too.
    const QString path = journal::pathFor(results);
    auto writer = std::make_unique<journal::Writer>(m_session.mode());
    // The results file copies the fields as they read; so does the journal.
    writer->setFieldTexts(fieldTexts);
    writer->setTap(m_journalTap);
    // An exam test begins a journal of its own; training tests of a D.N.I. follow one
    // another in one journal.
    const Outcome opened =
        writer->open(path,
                     {m_settings.examTitle, QLocale().name(), results, false, m_settings.place,
                      exam_settings::fontText(exam_settings::font(m_settings, QLocale()))},
                     m_session.mode() == ExamSession::Mode::Exam ? journal::Opening::New
                                                                 : journal::Opening::Continue);
    // In an exam false stops the test from starting; in training the test goes on without a
    // journal and true is returned.
    if (!opened) {
        if (m_session.mode() == ExamSession::Mode::Exam) {
            administrator::tell(
                m_seam,
                QStringLiteral("No se puede escribir el diario de la prueba, y sin él la "
                               "prueba no puede empezar.\r\n\r\n%1")
                    .arg(opened.error()),
                MessageIcon::Critical);
            return false;
        }
        administrator::tell(
            m_seam,
            QStringLiteral("No se puede escribir el diario de la prueba; la prueba de "
                           "entrenamiento se hará sin él.\r\n\r\n%1")
                .arg(opened.error()),
            MessageIcon::Exclamation);
        return true;
    }
    // Only an opened writer is kept and made a session listener, so the test's events reach it
    // from the start.
    m_journal = std::move(writer);
    m_session.addListener(m_journal.get());
    return true;
}

void TestRecords::closeJournal()
{
    // The listener is removed before the writer is destroyed, never the other way round.
    if (m_journal) {
        m_session.removeListener(m_journal.get());
        m_journal.reset();
    }
}

void TestRecords::recordTrainingHistory(const QString &textTitle, bool practice)
{
    // Exam tests keep no training history.
    if (m_session.mode() != ExamSession::Mode::Training) {
        return;
    }
    // A text without its own title is recorded under the exam's title.
    const QString title = textTitle.isEmpty() ? m_settings.examTitle : textTitle;
    // Counted before the save, so the busy notice below is given only when this test is the first
    // to wait: tests queued after it stay silent.
    const qsizetype waitingBefore = m_historySaves.waiting();
    const history::SaveQueue::Result saved = history::recordTrainingTest(
        m_historySaves, m_historyPath, m_session, m_statistics.statistics(), title,
        QDateTime::currentDateTime(), practice);
    // An open statistics window shows the test just ended, not the one before.
    refreshStatistics(m_session.dni());
    // The test itself is done and written; only the history misses it, for now or for good.
    if (saved.state == history::SaveQueue::State::Failed) {
        administrator::tell(m_seam,
                            QStringLiteral("Esta prueba no se ha guardado en el historial de "
                                           "entrenamiento.\r\n\r\n%1")
                                .arg(saved.outcome.error()),
                            MessageIcon::Exclamation);
    } else if (saved.state == history::SaveQueue::State::Waiting && waitingBefore == 0) {
        // Said once while tests wait; the queue tries again without a word.
        administrator::tell(
            m_seam,
            QStringLiteral("Otro programa tiene ocupado el historial de entrenamiento. "
                           "Esta prueba se guardará en él en cuanto quede libre, mientras "
                           "este programa siga abierto."),
            MessageIcon::Information);
    }
}

// Each check that fails returns only an outcome, with text and title left empty; a practice text
// comes back only past all of them.
TestRecords::MistakePractice TestRecords::mistakePractice(const QString &dni)
{
    MistakePractice practice;
    if (m_session.mode() != ExamSession::Mode::Training) {
        practice.outcome = Outcome::failure(QStringLiteral("Solo en el modo entrenamiento."));
        return practice;
    }
    if (dni.trimmed().isEmpty()) {
        practice.outcome = Outcome::failure(
            QStringLiteral("Escriba su D.N.I.: sus errores se buscan en el historial de ese "
                           "D.N.I."));
        return practice;
    }
    // The history opens at first need and stays open for later calls; a failed open is returned as
    // is.
    if (!m_history.isOpen()) {
        if (const Outcome opened = m_history.open(m_historyPath); !opened) {
            practice.outcome = opened;
            return practice;
        }
    }
    // Only the D.N.I.'s last mistake_practice::kLastTests tests count; their character and pair
    // mistakes give the weak spots.
    const history::Store::Mistakes mistakes = m_history.mistakes(dni, mistake_practice::kLastTests);
    if (!mistakes.outcome) {
        practice.outcome = mistakes.outcome;
        return practice;
    }
    const mistake_practice::WeakSpots weak =
        mistake_practice::weakSpots(mistakes.characters, mistakes.pairs);
    if (weak.isEmpty()) {
        practice.outcome = Outcome::failure(
            QStringLiteral("El historial de este D.N.I. no tiene todavía errores en letras: "
                           "haga alguna prueba y vuelva a pedir la práctica."));
        return practice;
    }
    // The word list is loaded anew on each request, from m_wordListPath.
    const mistake_practice::WordList words = mistake_practice::loadWords(m_wordListPath);
    if (!words.outcome) {
        practice.outcome = words.outcome;
        return practice;
    }
    // A fresh seed from the global generator each time, so two requests give different texts.
    const mistake_practice::Practice made =
        mistake_practice::generate(words.words, weak, 600, QRandomGenerator::global()->generate());
    practice.outcome = made.outcome;
    practice.text = made.text;
    // The title names the weak spots, so the candidate sees what the text drills.
    practice.title =
        QStringLiteral("Práctica con mis errores (%1)").arg(mistake_practice::describe(weak));
    return practice;
}

void TestRecords::showStatistics(QWidget *parent, const QString &dni)
{
    // A history that fails to open is told, but the window still opens with the last test's
    // figures.
    if (!m_history.isOpen()) {
        // Without a history the last test's figures can still be shown.
        if (const Outcome opened = m_history.open(m_historyPath); !opened) {
            administrator::tell(m_seam, opened.error(), MessageIcon::Exclamation);
        }
    }
    // Created on the first call with the given parent and deleted by Qt when closed; otherwise
    // later calls only refresh and bring it forward.
    if (!m_statisticsWindow) {
        m_statisticsWindow = new StatisticsWindow(m_seam, parent);
        m_statisticsWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    refreshStatistics(dni);
    m_statisticsWindow->show();
    m_statisticsWindow->raise();
    m_statisticsWindow->activateWindow();
}

void TestRecords::refreshStatistics(const QString &dni)
{
    // Without a window nothing happens, so recordTrainingHistory can call this after every test.
    if (!m_statisticsWindow) {
        return;
    }
    m_statisticsWindow->showStatistics(m_statistics.statistics(), m_session.limits());
    // The exam's thresholds as the settings give them: the goal starts from them.
    const history::Goal pass{m_settings.minimumToPass.trimmed().toDouble(),
                             m_settings.accuracyToPass.trimmed().toDouble()};
    m_statisticsWindow->showHistory(m_history.isOpen() ? &m_history : nullptr, dni, pass);
}

namespace {

// Files under a journal's name that the search did not look into: the start goes on,
// and the administrator is told once which they are and why.
QString skippedJournalsText(const std::vector<journal::Skipped> &skipped)
{
    // At most ten reasons are listed: with 13 skipped files, ten lines follow and then "… y 3
    // más."
    constexpr std::size_t kShown = 10;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(skipped.size(), kShown); ++i) {
        lines.append(skipped[i].reason);
    }
    if (skipped.size() > kShown) {
        lines.append(QStringLiteral("… y %1 más.").arg(skipped.size() - kShown));
    }
    return QStringLiteral("No se ha podido comprobar si quedó alguna prueba sin terminar en "
                          "estos ficheros de la carpeta de resultados; se dejan como están y "
                          "no se ofrecen para recuperar:\r\n\r\n%1")
        .arg(lines.join(QStringLiteral("\r\n")));
}

} // namespace

void TestRecords::sendSetAside(const QString &path)
{
    // Without a tap there is nowhere to send the lines.
    if (!m_journalTap) {
        return;
    }
    // No writer continues it: its whole lines go now, as the earlier lines of a journal
    // opened (the server keeps those it has once). The catch-up at a start looks only
    // at journals that keep their name.
    QByteArray lines = readWhole(path, journal::kMaxBytes).bytes;
    // Cut after the last newline, so a half-written last line is never sent; with no newline at
    // all lastIndexOf gives -1, the truncate leaves nothing and nothing goes.
    lines.truncate(lines.lastIndexOf('\n') + 1);
    if (!lines.isEmpty()) {
        m_journalTap->journalOpened(path, lines);
    }
}

void TestRecords::offerRecovery()
{
    // Training workstations never offer recovery.
    if (m_settings.training) {
        return;
    }
    const QString title = QString(version::kApplicationTitle);
    // Only journals under the results folder and prefix, for this machine's host name, are
    // searched.
    const journal::UnfinishedSearch search = journal::findUnfinished(
        m_settings.resultsDir, m_settings.resultsPrefix, QSysInfo::machineHostName());
    // Files the search skipped are told in one message before any question.
    if (!search.skipped.empty()) {
        administrator::tell(m_seam, skippedJournalsText(search.skipped), MessageIcon::Exclamation);
    }
    // Each unfinished test is offered on its own; a refusal or failure for one moves on to the
    // next.
    for (const journal::Unfinished &u : search.unfinished) {
        const QString who = QStringLiteral("%1 (D.N.I. %2)").arg(u.name, u.dni);
        // A journal this workstation could not write whole holds only part of the
        // test: its figures are not the test's, so it is never recovered.
        const bool cutByWriteFailure =
            journal::markedIncomplete(incompleteNotesPath(), u.journalPath);
        const QString held = QStringLiteral("%1 teclas en %2 s").arg(u.keys).arg(u.lastMs / 1000);
        QString state;
        // A marked journal gets its own wording; otherwise the state adds a note when the last
        // line was cut mid-write.
        if (cutByWriteFailure) {
            state = QStringLiteral("Su diario no se pudo escribir entero (disco lleno o averiado): "
                                   "guarda %1, pero está incompleto y no sirve como resultado "
                                   "de la prueba.")
                        .arg(held);
        } else {
            state = QStringLiteral("Su diario guarda %1%2; puede estar incompleto si el equipo "
                                   "se apagó o el disco falló.")
                        .arg(held, u.lastLineCut ? QStringLiteral(", y su última línea quedó "
                                                                  "cortada a medio escribir")
                                                 : QString());
        }
        // Every unfinished test needs the administration password; without it the test stays, to
        // be offered at the next start.
        if (!administrator::agrees(
                m_seam, m_settings.adminPasswordHash,
                QStringLiteral("La prueba de %1 no terminó: el programa se cerró durante la "
                               "prueba.\n%2\nDiario: %3\n\n"
                               "Para recuperarla o apartarla, contraseña de administración")
                    .arg(who, state, QDir::toNativeSeparators(u.journalPath)))) {
            administrator::tell(
                m_seam,
                QStringLiteral("La prueba sin terminar de %1 se deja como está; se volverá a "
                               "preguntar al iniciar el programa.")
                    .arg(who),
                MessageIcon::Exclamation);
            continue;
        }
        // For a marked journal the only choice is to set it aside: a Yes is turned back to No so
        // the set-aside branch below runs, and a No leaves the journal untouched.
        MessageAnswer choice = MessageAnswer::No;
        if (cutByWriteFailure) {
            choice = m_seam.showMessage(
                {QStringLiteral("¿Apartar el diario incompleto de %1?\r\n\n"
                                "Sí: el diario se aparta y se puede hacer una prueba nueva para "
                                "ese D.N.I.\r\n"
                                "No: se deja como está.")
                     .arg(who),
                 title, MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::No});
            if (choice != MessageAnswer::Yes) {
                continue;
            }
            choice = MessageAnswer::No; // set aside below
        } else {
            const QString grading =
                u.gradedOverTimeLimit
                    ? QStringLiteral("Como el texto no se terminó, se califica sobre el tiempo "
                                     "máximo de %1 minutos, como si no se hubiera escrito nada "
                                     "más: una interrupción nunca sube la nota.")
                          .arg(u.limitMinutes)
                    : QStringLiteral("Se califica como terminó.");
            // The recovery question defaults to Yes; No sets the journal aside rather than leaving
            // it.
            choice = m_seam.showMessage(
                {QStringLiteral("¿Recuperar la prueba de %1?\r\n\n"
                                "Sí: se escribe su fichero de resultados con lo escrito hasta "
                                "el último momento registrado. %2\r\n"
                                "Resultado: aciertos %3, errores %4, nota final %5.\r\n\n"
                                "No: el diario se aparta y se puede hacer una prueba nueva para "
                                "ese D.N.I.")
                     .arg(who, grading, u.hits, u.errors, u.finalGrade),
                 title, MessageButtons::YesNo, MessageIcon::Question, MessageAnswer::Yes});
        }
        if (choice == MessageAnswer::Yes) {
            QString written;
            // The tap is passed along to the recovery; on success the path returned in written is
            // shown, on failure the reason is told as Critical.
            const Outcome recovered = journal::recover(u.journalPath, true, &written, m_journalTap);
            if (recovered) {
                administrator::tell(
                    m_seam,
                    QStringLiteral("Prueba recuperada. Fichero de resultados:\r\n%1")
                        .arg(QDir::toNativeSeparators(written)),
                    MessageIcon::Information);
            } else {
                administrator::tell(
                    m_seam,
                    QStringLiteral("No se ha podido recuperar la prueba de %1.\r\n\r\n%2")
                        .arg(who, recovered.error()),
                    MessageIcon::Critical);
            }
        } else {
            QString movedTo;
            // After a successful set-aside the incomplete mark for the old path is cleared, and
            // the moved journal's lines go to the tap since no writer will continue it.
            const Outcome aside = journal::setAside(u.journalPath, &movedTo);
            if (aside) {
                (void)journal::markIncomplete(incompleteNotesPath(), u.journalPath, false);
                sendSetAside(movedTo);
            }
            // Success tells the journal's new name; a failure shows only the reason, as Critical.
            administrator::tell(
                m_seam,
                aside ? QStringLiteral("El diario se ha apartado como «%1». Se puede hacer "
                                       "una prueba nueva para ese D.N.I.")
                            .arg(QDir::toNativeSeparators(movedTo))
                      : aside.error(),
                aside ? MessageIcon::Information : MessageIcon::Critical);
        }
    }
}
