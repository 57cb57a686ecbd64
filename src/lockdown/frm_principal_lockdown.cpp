// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse and clipboard handling of the two text areas, and the close guard. The
// mouse may not help the candidate: it selects nothing in the reference text, it
// cannot move the typing position, and every press over the reference text empties
// the clipboard. Closing is decided in Form_QueryUnload, whoever asks for it.
#include "app/frm_principal.h"

#include "app/version.h"
#include "engine/reference_view.h"
#include "engine/typing_box.h"
#include "lockdown/admin_password.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSessionManager>

void frm_principal::texto_MouseDown(Qt::MouseButton Button, QPoint globalPos)
{
    // The view itself ignores moves with a button held, so a press never turns
    // into a selection or a drag (see ReferenceView::mouseMoveEvent).
    m_seam.clearClipboard();
    QTextCursor cursor = texto->textCursor();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart());
        texto->setTextCursor(cursor);
    }
    if (Button == Qt::RightButton) {
        mnu_archivo->popup(globalPos);
    }
}

void frm_principal::texto_MouseUp(Qt::MouseButton)
{
    if (!pruebaEnCurso()) {
        return;
    }
    textoact->setFocus(Qt::MouseFocusReason);
    enviarTeclaFin();
    m_seam.clearClipboard();
}

void frm_principal::textoact_MouseDown(Qt::MouseButton Button, QPoint globalPos)
{
    if (Button == Qt::RightButton) {
        textoact->setFocus(Qt::MouseFocusReason);
        // The End key follows the menu, as it would after a menu that blocks. The
        // menu may become visible only once the event loop has run, so the key is
        // tied to its closing rather than to whether it shows at once.
        connect(
            mnu_archivo, &QMenu::aboutToHide, this, [this] { enviarTeclaFin(); },
            Qt::SingleShotConnection);
        mnu_archivo->popup(globalPos);
        return;
    }
    enviarTeclaFin();
}

void frm_principal::textoact_MouseUp(Qt::MouseButton)
{
    enviarTeclaFin();
}

// Queued, not sent: it arrives after the mouse event has been handled, as a key the
// candidate pressed. The typing box treats it as a key-down (which starts the clock
// of an armed test) and keeps its caret at the end.
void frm_principal::enviarTeclaFin()
{
    QCoreApplication::postEvent(textoact,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
}

void frm_principal::Form_QueryUnload(bool &Cancel)
{
    // A session end that was allowed has unloaded the window already; the close
    // that follows it must not ask again.
    if (m_descargado) {
        Cancel = false;
        return;
    }
    if (m_settings.entrenamiento) {
        // The question and the save are those of the other commands that drop a text.
        Cancel = !confirmarGuardar();
        return;
    }
    const std::optional<QString> respuesta = m_seam.askPassword(
        QString(tecleaduras::kTituloAplicacion), QStringLiteral("Contraseña de administración"));
    const bool permitido = m_state.bytImpresiones > 0 && respuesta.has_value() &&
                           adminpassword::verify(m_settings.clave_administracion, *respuesta);
    Cancel = !permitido;
}

void frm_principal::mnu_salir_Click()
{
    if (m_settings.entrenamiento) {
        close();
    }
}

void frm_principal::commitDataRequest(QSessionManager &manager)
{
    if (m_descargado) {
        return;
    }
    bool cancel = true;
    if (manager.allowsInteraction()) {
        Form_QueryUnload(cancel);
        manager.release();
    } else {
        // Without boxes nothing can be asked: only a training window with nothing
        // to lose lets the session end.
        cancel = !m_settings.entrenamiento || m_state.bTextoModificado;
    }
    if (cancel) {
        manager.cancel();
        return;
    }
    Form_Unload();
}
