// SPDX-License-Identifier: GPL-3.0-or-later
// The listeners of the test: its keystroke journal, and in training mode its
// statistics and the history of the candidate's tests.
#include "core/journal/journal_recovery.h"
#include "core/journal/journal_replay.h"
#include "core/results_document.h"
#include "core/version.h"
#include "widgets/main_window.h"
#include "widgets/statistics/statistics_window.h"

#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QSysInfo>

bool MainWindow::openJournal(const ExamSession::StartInputs &in)
{
    // The previous writer is taken off the session's listeners before it is destroyed. Without
    // this, the move into m_journal below would free it while the session still held its pointer.
    closeJournal();
    // The results path is built from the D.N.I., and the journal path is derived from it, so each
    // candidate's journal sits beside that candidate's results file.
    const QString results =
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, in.dni);
    const QString path = journal::pathFor(results);
    auto writer = std::make_unique<journal::Writer>(m_session.mode());
    // The results file copies the fields as they read; so does the journal.
    writer->setFieldTexts({m_timeEdit->text(), m_minimumToScoreEdit->text(),
                           m_minimumToPassEdit->text(), m_maximumEdit->text(),
                           m_accuracyEdit->text()});
    // An exam test begins a journal of its own; training tests of a D.N.I. follow one
    // another in one journal.
    const Outcome opened =
        writer->open(path,
                     {m_settings.examTitle, QLocale().name(), results, false, m_settings.place,
                      exam_settings::fontText(exam_settings::font(m_settings, QLocale()))},
                     m_session.mode() == ExamSession::Mode::Exam ? journal::Opening::New
                                                                 : journal::Opening::Continue);
    // A journal that cannot be opened is handled by mode. An exam refuses to start without one. A
    // training test goes on without one and leaves m_journal empty.
    if (!opened) {
        if (m_session.mode() == ExamSession::Mode::Exam) {
            message(QStringLiteral("No se puede escribir el diario de la prueba, y sin él la "
                                   "prueba no puede empezar.\r\n\r\n%1")
                        .arg(opened.error()),
                    MessageIcon::Critical);
            return false;
        }
        message(QStringLiteral("No se puede escribir el diario de la prueba; la prueba de "
                               "entrenamiento se hará sin él.\r\n\r\n%1")
                    .arg(opened.error()),
                MessageIcon::Exclamation);
        // Returning true with no journal lets training start. Code that asks about the journal
        // treats an empty m_journal as a whole journal.
        return true;
    }
    // The window owns the writer only once it has opened. From here it hears every session event
    // until closeJournal removes it.
    m_journal = std::move(writer);
    m_session.addListener(m_journal.get());
    return true;
}

// This does nothing when no journal is held. It removes the listener before resetting, so the
// session never keeps a pointer to a freed writer.
void MainWindow::closeJournal()
{
    if (m_journal) {
        m_session.removeListener(m_journal.get());
        m_journal.reset();
    }
}

void MainWindow::recordTrainingHistory()
{
    // Exam tests never enter the training history.
    if (m_session.mode() != ExamSession::Mode::Training) {
        return;
    }
    // A test typed from a loaded text file takes that file's name without its extension as its
    // title; otherwise it takes the configured exam title.
    const QString title =
        m_textFile.isEmpty() ? m_settings.examTitle : QFileInfo(m_textFile).completeBaseName();
    // The queue's length is read before this test is queued, so the "busy" notice appears only
    // when the queue goes from empty to waiting. For example, with 0 waiting this test waits and
    // the notice shows; a second test queued while the first still waits sees 1 and stays silent.
    const qsizetype waitingBefore = m_historySaves.waiting();
    const history::SaveQueue::Result saved =
        history::recordTrainingTest(m_historySaves, m_historyPath, m_session,
                                    m_statistics.statistics(), title, QDateTime::currentDateTime());
    // The test itself is done and written; only the history misses it, for now or for good.
    if (saved.state == history::SaveQueue::State::Failed) {
        message(QStringLiteral("Esta prueba no se ha guardado en el historial de "
                               "entrenamiento.\r\n\r\n%1")
                    .arg(saved.outcome.error()),
                MessageIcon::Exclamation);
    } else if (saved.state == history::SaveQueue::State::Waiting && waitingBefore == 0) {
        // Said once while tests wait; the queue tries again without a word.
        message(QStringLiteral("Otro programa tiene ocupado el historial de entrenamiento. "
                               "Esta prueba se guardará en él en cuanto quede libre, mientras "
                               "este programa siga abierto."),
                MessageIcon::Information);
    }
}

void MainWindow::statisticsCommand()
{
    if (!textCommandsAvailable()) {
        return;
    }
    // The history is opened on the first statistics command and stays open. If it fails, the error
    // is shown but the window still opens, with a null history.
    if (!m_history.isOpen()) {
        // Without a history the last test's figures can still be shown.
        if (const Outcome opened = m_history.open(m_historyPath); !opened) {
            message(opened.error(), MessageIcon::Exclamation);
        }
    }
    // A new window is built on each command. Deleting it on close stops those windows from piling
    // up under the main window.
    auto *window = new StatisticsWindow(m_seam, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showStatistics(m_statistics.statistics(), m_session.limits());
    window->showHistory(m_history.isOpen() ? &m_history : nullptr, m_dniEdit->text());
    window->show();
}

namespace {

// Files under a journal's name that the search did not look into: the start goes on,
// and the administrator is told once which they are and why.
QString skippedJournalsText(const std::vector<journal::Skipped> &skipped)
{
    // At most ten reasons are listed. For example, 13 skipped files give ten reason lines followed
    // by "… y 3 más.".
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

void MainWindow::offerRecovery()
{
    // Recovery is offered only when the settings are not in training mode; the session mode is not
    // consulted.
    if (m_settings.training) {
        return;
    }
    const QString title = QString(version::kApplicationTitle);
    // Only unfinished journals of this workstation's host name are looked for. Files the search
    // could not read are reported once, before any single journal is offered.
    const journal::UnfinishedSearch search = journal::findUnfinished(
        m_settings.resultsDir, m_settings.resultsPrefix, QSysInfo::machineHostName());
    if (!search.skipped.empty()) {
        message(skippedJournalsText(search.skipped), MessageIcon::Exclamation);
    }
    for (const journal::Unfinished &u : search.unfinished) {
        const QString who = QStringLiteral("%1 (D.N.I. %2)").arg(u.name, u.dni);
        // A journal this workstation could not write whole holds only part of the
        // test: its figures are not the test's, so it is never recovered.
        const bool cutByWriteFailure =
            journal::markedIncomplete(incompleteNotesPath(), u.journalPath);
        // The integer division truncates the time, so 59 999 ms shows as "59 s".
        const QString held = QStringLiteral("%1 teclas en %2 s").arg(u.keys).arg(u.lastMs / 1000);
        QString state;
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
        // Each unfinished test needs the administration password. If it is refused, the journal is
        // left untouched and will be offered again at the next start.
        if (!administratorAgrees(
                QStringLiteral("La prueba de %1 no terminó: el programa se cerró durante la "
                               "prueba.\n%2\nDiario: %3\n\n"
                               "Para recuperarla o apartarla, contraseña de administración")
                    .arg(who, state, QDir::toNativeSeparators(u.journalPath)))) {
            message(QStringLiteral("La prueba sin terminar de %1 se deja como está; se volverá a "
                                   "preguntar al iniciar el programa.")
                        .arg(who),
                    MessageIcon::Exclamation);
            continue;
        }
        MessageAnswer choice = MessageAnswer::No;
        // A journal cut by a write failure can only be set aside or left alone. "No" here leaves
        // it as it is and skips to the next one.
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
            // "Yes" meant set aside, so the choice is turned back to No. The shared branch below
            // then sets the journal aside instead of recovering it.
            choice = MessageAnswer::No; // set aside below
        } else {
            const QString grading =
                u.gradedOverTimeLimit
                    ? QStringLiteral("Como el texto no se terminó, se califica sobre el tiempo "
                                     "máximo de %1 minutos, como si no se hubiera escrito nada "
                                     "más: una interrupción nunca sube la nota.")
                          .arg(u.limitMinutes)
                    : QStringLiteral("Se califica como terminó.");
            // For a recoverable test "Yes" is the default button, and "No" sets the journal aside.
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
            // When recovery succeeds, the path of the results file it wrote comes back in written
            // for the message.
            const Outcome recovered = journal::recover(u.journalPath, true, &written);
            if (recovered) {
                message(QStringLiteral("Prueba recuperada. Fichero de resultados:\r\n%1")
                            .arg(QDir::toNativeSeparators(written)),
                        MessageIcon::Information);
            } else {
                message(QStringLiteral("No se ha podido recuperar la prueba de %1.\r\n\r\n%2")
                            .arg(who, recovered.error()),
                        MessageIcon::Critical);
            }
        } else {
            // Setting aside frees the D.N.I. for a new test.
            QString movedTo;
            // Only a journal that was actually moved has its incomplete note cleared, by marking
            // it false.
            const Outcome aside = journal::setAside(u.journalPath, &movedTo);
            if (aside) {
                (void)journal::markIncomplete(incompleteNotesPath(), u.journalPath, false);
            }
            message(aside ? QStringLiteral("El diario se ha apartado como «%1». Se puede hacer "
                                           "una prueba nueva para ese D.N.I.")
                                .arg(QDir::toNativeSeparators(movedTo))
                          : aside.error(),
                    aside ? MessageIcon::Information : MessageIcon::Critical);
        }
    }
}
