// SPDX-License-Identifier: GPL-3.0-or-later
// The close rule of the session, with the boxes it needs.
#include "widgets/close_guard.h"

#include "widgets/administrator.h"
#include "widgets/test_records.h"
#include "widgets/training_editor.h"

#include <QSessionManager>

CloseGuard::CloseGuard(Seam &seam, const ExamSettings &settings, ExamSession &session,
                       TrainingEditor &editor, TestRecords &records)
    : m_seam(seam), m_settings(settings), m_session(session), m_editor(editor), m_records(records)
{
}

bool CloseGuard::mayClose()
{
    if (m_deciding) {
        return false;
    }
    m_deciding = true;
    const bool may = decide();
    m_deciding = false;
    return may;
}

bool CloseGuard::decide()
{
    if (m_settings.training) {
        if (m_session.textModified() && testInProgress && testInProgress()) {
            // No save dialog while a test runs: the text is kept and the window too.
            administrator::tell(m_seam,
                                QStringLiteral("Hay una prueba en curso y el texto modificado aún "
                                               "no se ha guardado.\r\nDetenga la prueba antes "
                                               "de cerrar."),
                                MessageIcon::Exclamation);
            return false;
        }
        // The question and the save are those of the other commands that drop a text.
        return m_editor.confirmSave() && m_records.confirmUnsavedLoss();
    }
    // A print that could not be made must not keep the window open for ever: after
    // a failed attempt the password alone decides.
    const bool passwordRight = administrator::agrees(
        m_seam, m_settings.adminPasswordHash, QStringLiteral("Contraseña de administración"));
    if (passwordRight && administratorPresent) {
        administratorPresent();
    }
    return m_session.attemptClose(passwordRight) == CloseDecision::Allow &&
           m_records.confirmUnsavedLoss();
}

bool CloseGuard::sessionMayEnd(QSessionManager &manager)
{
    if (manager.allowsInteraction()) {
        const bool may = mayClose();
        manager.release();
        return may;
    }
    // Without boxes nothing can be asked: only a training window with nothing to lose
    // lets the session end.
    return m_settings.training && !m_session.textModified();
}
