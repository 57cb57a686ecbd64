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
        cancel = !confirmSave();
        return;
    }
    const std::optional<QString> answer = m_seam.askPassword(
        QString(version::kApplicationTitle), QStringLiteral("Contraseña de administración"));
    // A print that could not be made must not keep the window open for ever: after
    // a failed attempt the password alone decides.
    const bool passwordRight =
        answer.has_value() && admin_password::verify(m_settings.adminPasswordHash, *answer);
    cancel = m_session.attemptClose(passwordRight) != CloseDecision::Allow;
}

// A results file of this D.N.I. means it has taken the test before (or a run was
// ended by force). The D.N.I. in a file's name is compared as a candidate, not as
// text (results_document::sameDni): "12345678z" is the candidate of
// "EXAMEN-12345678Z.txt", as a shared folder of a system that ignores letter case
// would take both names for one file anyway.
QString MainWindow::existingResult() const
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
    QStringList journals;
    for (const QString &name : folder.entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sameCandidate(name, QLatin1StringView(".txt"))) {
            return QDir::toNativeSeparators(folder.filePath(name));
        }
        if (sameCandidate(name, journal::kExtension)) {
            journals.append(folder.filePath(name));
        }
    }
    // A test cut off by a power cut or a kill counts as a result: otherwise a new start
    // would put a fresh test over it without the administrator. So does a journal that
    // cannot be read or checked, whatever lies under its name: what it holds is unknown.
    if (!m_settings.training) {
        for (const QString &journal : std::as_const(journals)) {
            if (journal::leftUnfinished(journal)) {
                return QDir::toNativeSeparators(journal);
            }
        }
    }
    return {};
}

bool MainWindow::allowRetest()
{
    const QString existing = existingResult();
    const std::optional<QString> answer =
        m_seam.askPassword(QString(version::kApplicationTitle),
                           QStringLiteral("Ya existe un resultado de este D.N.I.:\n%1\n\n"
                                          "Para repetir la prueba, contraseña de administración")
                               .arg(existing));
    if (answer && admin_password::verify(m_settings.adminPasswordHash, *answer)) {
        return true;
    }
    message(QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. %1 "
                           "en\r\n%2\r\n\r\nSolo el administrador puede autorizar que se "
                           "repita.")
                .arg(m_dniEdit->text(), existing),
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
