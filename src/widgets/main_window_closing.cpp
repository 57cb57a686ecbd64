// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse and clipboard handling of the two text areas, and the close guard. The
// mouse may not help the candidate: it selects nothing in the reference text, it
// cannot move the typing position, and every press over the reference text empties
// the clipboard. Closing is decided in queryClose, whoever asks for it.
#include "widgets/main_window.h"

#include "core/journal/journal_format.h"
#include "core/journal/journal_recovery.h"
#include "core/password/admin_password.h"
#include "core/results_document.h"
#include "core/version.h"
#include "widgets/reference_view.h"
#include "widgets/typing_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSessionManager>
#include <QSysInfo>

void MainWindow::referenceMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    // The view itself ignores moves with a button held, so a press never turns
    // into a selection or a drag (see ReferenceView::mouseMoveEvent).
    m_seam.clearClipboard();
    QTextCursor cursor = m_referenceView->textCursor();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart());
        m_referenceView->setTextCursor(cursor);
    }
    if (button == Qt::RightButton) {
        m_fileMenu->popup(globalPos);
    }
}

void MainWindow::referenceMouseUp(Qt::MouseButton)
{
    if (!testInProgress()) {
        return;
    }
    m_typingBox->setFocus(Qt::MouseFocusReason);
    sendEndKey();
    m_seam.clearClipboard();
}

void MainWindow::typingMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button == Qt::RightButton) {
        m_typingBox->setFocus(Qt::MouseFocusReason);
        // The End key follows the menu, as it would after a menu that blocks. The
        // menu may become visible only once the event loop has run, so the key is
        // tied to its closing rather than to whether it shows at once.
        connect(
            m_fileMenu, &QMenu::aboutToHide, this, [this] { sendEndKey(); },
            Qt::SingleShotConnection);
        m_fileMenu->popup(globalPos);
        return;
    }
    sendEndKey();
}

void MainWindow::typingMouseUp(Qt::MouseButton)
{
    sendEndKey();
}

// Queued, not sent: it arrives after the mouse event has been handled, as a key the
// candidate pressed. The typing box treats it as a key-down (which starts the clock
// of an armed test) and keeps its caret at the end.
void MainWindow::sendEndKey()
{
    QCoreApplication::postEvent(m_typingBox,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
}

void MainWindow::queryClose(bool &cancel)
{
    // A session end that was allowed has unloaded the window already; the close
    // that follows it must not ask again.
    if (m_unloaded) {
        cancel = false;
        return;
    }
    if (m_settings.training) {
        if (m_session.textModified() && testInProgress()) {
            // No save dialog while a test runs: the text is kept and the window too.
            message(QStringLiteral("Hay una prueba en curso y el texto modificado aún no se ha "
                                   "guardado.\r\nDetenga la prueba antes de cerrar."),
                    MessageIcon::Exclamation);
            cancel = true;
            return;
        }
        // The question and the save are those of the other commands that drop a text.
        cancel = !confirmSave() || !confirmUnsavedLoss();
        return;
    }
    // A print that could not be made must not keep the window open for ever: after
    // a failed attempt the password alone decides.
    const bool passwordRight = administratorAgrees(QStringLiteral("Contraseña de administración"));
    cancel = m_session.attemptClose(passwordRight) != CloseDecision::Allow;
    if (!cancel && !confirmUnsavedLoss()) {
        cancel = true;
    }
}

bool MainWindow::administratorAgrees(const QString &prompt)
{
    const std::optional<QString> answer =
        m_seam.askPassword(QString(version::kApplicationTitle), prompt);
    return answer && admin_password::verify(m_settings.adminPasswordHash, *answer);
}

bool MainWindow::confirmUnsavedLoss()
{
    if (!somethingUnsaved()) {
        return true;
    }
    return m_seam.showMessage(
               {QStringLiteral("El resultado de la última prueba no está guardado entero en el "
                               "disco: solo lo tiene este programa abierto.\r\n\r\n"
                               "Sí: cerrar igualmente y perder lo que no se ha guardado.\r\n"
                               "No: seguir abierto para guardarlo con «Archivo» → «Guardar de "
                               "nuevo el resultado…»."),
                QString(version::kApplicationTitle), MessageButtons::YesNo,
                MessageIcon::Exclamation, MessageAnswer::No}) == MessageAnswer::Yes;
}

// What the D.N.I. typed already has in the results folder. The D.N.I. in a file's name
// is compared as a candidate, not as text (results_document::sameDni): "12345678z" is
// the candidate of "EXAMEN-12345678Z.txt", as a shared folder of a system that ignores
// letter case would take both names for one file anyway. A journal that cannot be read
// or checked, whatever lies under its name, counts too: what it holds is unknown.
journal::Standing MainWindow::standing() const
{
    const QString dni = m_dniEdit->text();
    if (dni.isEmpty() || results_document::dniProblem(dni)) {
        return {}; // the start is refused for the D.N.I. itself
    }
    const QFileInfo resultsFile(
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, dni));
    const QDir folder = resultsFile.absoluteDir();
    // What comes before the D.N.I. in the file's name (the prefix may name a folder too).
    const QString prefix = resultsFile.fileName().chopped(dni.size() + 4);
    const auto sameCandidate = [&](const QString &name, QLatin1StringView extension) {
        return name.size() >= prefix.size() + extension.size() &&
               name.startsWith(prefix, Qt::CaseInsensitive) &&
               name.endsWith(extension, Qt::CaseInsensitive) &&
               results_document::sameDni(
                   name.sliced(prefix.size(), name.size() - prefix.size() - extension.size()), dni);
    };
    QString results = resultsFile.absoluteFilePath();
    QString journalPath = journal::pathFor(results);
    for (const QString &name : folder.entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sameCandidate(name, QLatin1StringView(".txt"))) {
            results = folder.filePath(name);
        } else if (sameCandidate(name, journal::kExtension)) {
            journalPath = folder.filePath(name);
        }
    }
    return journal::standingOf(results, journalPath, QDateTime::currentDateTime(),
                               QSysInfo::machineHostName());
}

bool MainWindow::allowRetest()
{
    const journal::Standing there = standing();
    const QString title = QString(version::kApplicationTitle);
    const QString where = QDir::toNativeSeparators(there.path);
    const QString workstation =
        there.workstation.isEmpty() ? QStringLiteral("(sin nombre)") : there.workstation;
    const QString since = there.since.toLocalTime().toString(QStringLiteral("HH:mm"));
    if (there.kind == journal::Standing::Kind::InProgress) {
        // Never two tests of one D.N.I. at once, whatever the password.
        const QString text =
            QStringLiteral("No se puede iniciar la prueba: el D.N.I. %1 tiene una prueba en "
                           "curso en el equipo %2 desde las %3 (última señal a las %4).\r\n"
                           "Diario: %5\r\n\r\nNo se puede empezar otra mientras esa siga "
                           "en curso, tampoco con la contraseña de administración.")
                .arg(m_dniEdit->text(), workstation, since,
                     there.lastSign.toLocalTime().toString(QStringLiteral("HH:mm:ss")), where);
        if (there.locked) {
            message(text + QStringLiteral("\r\nTermínela o cierre el programa en ese equipo."),
                    MessageIcon::Exclamation);
            m_dniEdit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // Nothing holds the journal, but it changed a moment ago: only the administrator,
        // who can look at that workstation, may say that its test was abandoned.
        if (m_seam.showMessage({text + QStringLiteral("\r\n\r\n¿Declarar abandonada la prueba "
                                                      "del equipo %1? Hágalo solo si ese "
                                                      "equipo ya no la está escribiendo.")
                                           .arg(workstation),
                                title, MessageButtons::YesNo, MessageIcon::Exclamation,
                                MessageAnswer::No}) != MessageAnswer::Yes) {
            m_dniEdit->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (!administratorAgrees(
                QStringLiteral("Para declarar abandonada la prueba del equipo %1 y repetirla, "
                               "contraseña de administración")
                    .arg(workstation))) {
            message(QStringLiteral("Contraseña incorrecta: la prueba del equipo %1 sigue como "
                                   "estaba.")
                        .arg(workstation),
                    MessageIcon::Exclamation);
            return false;
        }
        if (const Outcome declared = journal::declareAbandoned(there.path, workstation);
            !declared) {
            message(declared.error(), MessageIcon::Critical);
            return false;
        }
        return true;
    }

    QString what;
    switch (there.kind) {
    case journal::Standing::Kind::CutOff:
        what = QStringLiteral("una prueba que no terminó (el programa se cerró durante la prueba), "
                              "empezada a las %1 en el equipo %2:\n%3")
                   .arg(since, workstation, where);
        break;
    case journal::Standing::Kind::Results:
        what =
            QStringLiteral("un fichero de resultados del %1:\n%2")
                .arg(there.since.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), where);
        break;
    default:
        what = there.problem.isEmpty()
                   ? QStringLiteral("un diario de una prueba anterior:\n%1").arg(where)
                   : QStringLiteral("un diario que no se puede leer ni comprobar:\n%1")
                         .arg(there.problem);
        break;
    }
    if (administratorAgrees(QStringLiteral("Ya existe un resultado de este D.N.I.: %1\n\n"
                                           "La prueba anterior se guardará como un intento "
                                           "anterior. Para repetir la prueba, contraseña de "
                                           "administración")
                                .arg(what))) {
        return true;
    }
    message(QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. %1 "
                           "en\r\n%2\r\n\r\nSolo el administrador puede autorizar que se "
                           "repita.")
                .arg(m_dniEdit->text(), where),
            MessageIcon::Exclamation);
    m_dniEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

void MainWindow::quitCommand()
{
    if (m_settings.training) {
        close();
    }
}

void MainWindow::commitDataRequest(QSessionManager &manager)
{
    if (m_unloaded) {
        return;
    }
    bool cancel = true;
    if (manager.allowsInteraction()) {
        queryClose(cancel);
        manager.release();
    } else {
        // Without boxes nothing can be asked: only a training window with nothing
        // to lose lets the session end.
        cancel = !m_settings.training || m_session.textModified();
    }
    if (cancel) {
        manager.cancel();
        return;
    }
    unload();
}
