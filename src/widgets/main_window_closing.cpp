// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse and clipboard handling of the two text areas, and the close guard. The
// mouse may not help the candidate: it selects nothing in the reference text, it
// cannot move the typing position, and every press over the reference text empties
// the clipboard. Closing is decided in Form_QueryUnload, whoever asks for it.
#include "widgets/main_window.h"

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
        if (m_state.textModified && pruebaEnCurso()) {
            // No save dialog while a test runs: the text is kept and the window too.
            mensaje(QStringLiteral("Hay una prueba en curso y el texto modificado aún no se ha "
                                   "guardado.\r\nDetenga la prueba antes de cerrar."),
                    MessageIcon::Exclamation);
            Cancel = true;
            return;
        }
        // The question and the save are those of the other commands that drop a text.
        Cancel = !confirmarGuardar();
        return;
    }
    const std::optional<QString> respuesta = m_seam.askPassword(
        QString(version::kApplicationTitle), QStringLiteral("Contraseña de administración"));
    // A print that could not be made must not keep the window open for ever: after
    // a failed attempt the password alone decides.
    const bool impreso = m_state.printCount > 0 || m_state.printFailed;
    const bool permitido = impreso && respuesta.has_value() &&
                           admin_password::verify(m_settings.clave_administracion, *respuesta);
    Cancel = !permitido;
}

// A results file of the same name means this D.N.I. has taken the test before (or a
// run was ended by force). Letter case is not looked at: on a shared folder of a
// system that ignores it both names are one file, and a D.N.I. typed in the other
// case is the same candidate.
bool frm_principal::permitirRepetirPrueba()
{
    if (m_settings.entrenamiento) {
        return true;
    }
    const QFileInfo ruta(results_document::path(m_settings.directorio_resultados,
                                                m_settings.fichero_resultados, MaskDNI->text()));
    const QDir carpeta = ruta.absoluteDir();
    QString existente;
    for (const QString &nombre :
         carpeta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (nombre.compare(ruta.fileName(), Qt::CaseInsensitive) == 0) {
            existente = QDir::toNativeSeparators(carpeta.filePath(nombre));
            break;
        }
    }
    if (existente.isEmpty()) {
        return true;
    }
    const std::optional<QString> respuesta =
        m_seam.askPassword(QString(version::kApplicationTitle),
                           QStringLiteral("Ya existe un resultado de este D.N.I.:\n%1\n\n"
                                          "Para repetir la prueba, contraseña de administración")
                               .arg(existente));
    if (respuesta && admin_password::verify(m_settings.clave_administracion, *respuesta)) {
        return true;
    }
    mensaje(QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. %1 "
                           "en\r\n%2\r\n\r\nSolo el administrador puede autorizar que se "
                           "repita.")
                .arg(MaskDNI->text(), existente),
            MessageIcon::Exclamation);
    MaskDNI->setFocus(Qt::OtherFocusReason);
    return false;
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
        cancel = !m_settings.entrenamiento || m_state.textModified;
    }
    if (cancel) {
        manager.cancel();
        return;
    }
    Form_Unload();
}
