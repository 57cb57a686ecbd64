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
        cancel = !confirmSave() || !confirmUnsavedLoss();
        return;
    }
    const std::optional<QString> answer = m_seam.askPassword(
        QString(version::kApplicationTitle), QStringLiteral("Contraseña de administración"));
    // A print that could not be made must not keep the window open for ever: after
    // a failed attempt the password alone decides.
    const bool passwordRight =
        answer.has_value() && admin_password::verify(m_settings.adminPasswordHash, *answer);
    cancel = m_session.attemptClose(passwordRight) != CloseDecision::Allow;
    if (!cancel && !confirmUnsavedLoss()) {
        cancel = true;
    }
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

// A results file of the same name means this D.N.I. has taken the test before (or a
// run was ended by force). Letter case is not looked at: on a shared folder of a
// system that ignores it both names are one file, and a D.N.I. typed in the other
// case is the same candidate.
QString MainWindow::existingResult() const
{
    const QFileInfo resultsFile(
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, m_dniEdit->text()));
    const QDir folder = resultsFile.absoluteDir();
    QString existing;
    for (const QString &name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.compare(resultsFile.fileName(), Qt::CaseInsensitive) == 0) {
            existing = QDir::toNativeSeparators(folder.filePath(name));
            break;
        }
    }
    // A test cut off by a power cut or a kill counts as a result: otherwise a new
    // start would put a fresh test over it without the administrator.
    const QString journal = journal::pathFor(resultsFile.filePath());
    if (existing.isEmpty() && !m_settings.training && journal::leftUnfinished(journal)) {
        existing = QDir::toNativeSeparators(journal);
    }
    return existing;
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
