// SPDX-License-Identifier: GPL-3.0-or-later
// Loading, editing and saving exam texts in the main window. Every file is read
// whole before the window changes, so a failure leaves the shown text, its file
// name and its modified flag as they were; the messages are shown here, at the edge.
#include "widgets/main_window.h"

#include "core/exam_text.h"
#include "widgets/reference_view.h"
#include "widgets/typing_box.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString kTituloGuardar = QStringLiteral("Guardar");

// The fixed part of the shared file dialog; its file name is left alone, so the
// dialog offers the last name used.
void configurarDialogo(FileDialogRequest &dialogo, const QString &titulo)
{
    dialogo.title = titulo;
    dialogo.filter = QStringLiteral("Archivos de texto (*.txt)");
    dialogo.defaultSuffix = QStringLiteral("txt");
    // A documents folder that does not exist (a fresh account) would open the dialog
    // in its parent with the folder's name, often "Documents", as the file name.
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialogo.directory = QFileInfo(documentos).isDir() ? documentos : QDir::homePath();
}

// Path strings compared as written, apart from letter case and the separator used:
// relative parts, doubled separators and links are not resolved.
bool esMismaRutaSinMayusculas(const QString &a, const QString &b)
{
    return QDir::fromNativeSeparators(a).toUpper() == QDir::fromNativeSeparators(b).toUpper();
}

// One box for a text that could not be read; `noExiste` is the routine's own words
// for a missing file.
void avisarFalloLectura(Seam &seam, const exam_text::ReadResult &leido, const QString &noExiste)
{
    QString texto;
    switch (leido.error) {
    case exam_text::ReadError::missing:
        texto = noExiste;
        break;
    case exam_text::ReadError::tooBig:
        texto = QStringLiteral("El archivo es demasiado grande.");
        break;
    case exam_text::ReadError::untypable:
    case exam_text::ReadError::other:
    case exam_text::ReadError::none:
        texto = leido.errorString;
        break;
    }
    seam.showMessage({texto, QStringLiteral("Error"), MessageButtons::Ok, MessageIcon::Exclamation,
                      MessageAnswer::Ok});
}

} // namespace

void frm_principal::cargarTextoExamen()
{
    const QString ruta =
        exam_settings::joinPath(m_settings.directorio_texto_examen, m_settings.texto_examen);
    const exam_text::ReadResult leido = exam_text::read(ruta);
    if (!leido.ok()) {
        avisarFalloLectura(m_seam, leido,
                           QStringLiteral("No existe el archivo con el texto a mecanografiar."));
        return;
    }
    ponerTextoTexto(leido.text);
    m_state.textFile = ruta;
}

void frm_principal::abrirArchivoTexto()
{
    configurarDialogo(comDlg1, QStringLiteral("Cargar archivo de texto"));
    const QString nombre = m_seam.getOpenFileName(comDlg1);
    if (nombre.isEmpty()) {
        return;
    }
    comDlg1.fileName = nombre;
    const exam_text::ReadResult leido = exam_text::read(nombre);
    if (!leido.ok()) {
        avisarFalloLectura(m_seam, leido, QStringLiteral("El archivo no existe."));
        return;
    }
    m_state.textModified = false;
    mnu_cerrar_Click();
    ponerTextoTexto(leido.text);
    m_state.textFile = nombre;
}

void frm_principal::mnu_abrir_Click()
{
    if (comandosTextoDisponibles() && confirmarGuardar()) {
        abrirArchivoTexto();
    }
}

// The menu hides or disables them; the handlers check again, so that no other path
// (a shortcut, a pop-up menu, the close guard) reaches a file dialog.
bool frm_principal::comandosTextoDisponibles() const
{
    return m_settings.entrenamiento && !pruebaEnCurso();
}

void frm_principal::ponerComandosTexto(bool activos)
{
    for (QAction *comando : {mnu_nuevo, mnu_abrir, mnu_guardar, mnu_cerrar}) {
        comando->setEnabled(activos && m_settings.entrenamiento);
    }
}

bool frm_principal::confirmarGuardar()
{
    if (!m_state.textModified || !m_settings.entrenamiento) {
        return true;
    }
    const MessageAnswer respuesta = m_seam.showMessage(
        {QStringLiteral("Se ha modificado el texto y aún no se ha guardado.\r\n"
                        "¿Desea guardarlo?"),
         kTituloGuardar, MessageButtons::YesNo, MessageIcon::Information, MessageAnswer::Yes});
    if (respuesta != MessageAnswer::Yes) {
        return true;
    }
    mnu_guardar_Click();
    return !m_state.textModified;
}

void frm_principal::mnu_nuevo_Click()
{
    mnu_cerrar_Click();
}

void frm_principal::mnu_cerrar_Click()
{
    if (!comandosTextoDisponibles() || !confirmarGuardar()) {
        return;
    }
    m_state.initialText.clear();
    texto->setReadOnly(false);
    ponerTextoTexto(m_state.initialText);
    textoact->clear();
    // The engine keeps what the typing box holds alongside it.
    m_state.typedText.clear();
    QTextCursor inicio = texto->textCursor();
    inicio.setPosition(0);
    texto->setTextCursor(inicio);
    ponerComandosTexto(true);
    cmdIniciar->setEnabled(true);
    for (QLineEdit *campo : {maskTiempo, MaskPuntMin, MaskPuntApr, MaskPuntMax, txtExactitud}) {
        campo->setEnabled(m_settings.entrenamiento);
    }
    QPalette colores = lblError->palette();
    colores.setColor(QPalette::WindowText, QColor(231, 3, 0));
    lblError->setPalette(colores);
    m_state.textModified = false;
}

void frm_principal::mnu_guardar_Click()
{
    if (!comandosTextoDisponibles()) {
        return;
    }
    const QString ficheroExamen =
        exam_settings::joinPath(m_settings.directorio_texto_examen, m_settings.texto_examen);
    for (;;) {
        configurarDialogo(comDlg1, QStringLiteral("Guardar archivo de texto"));
        if (!m_state.textFile.isEmpty()) {
            comDlg1.fileName = m_state.textFile;
        }
        const QString nombre = m_seam.getSaveFileName(comDlg1);
        if (nombre.isEmpty()) {
            return;
        }
        comDlg1.fileName = nombre;
        if (esMismaRutaSinMayusculas(nombre, ficheroExamen)) {
            mensaje(QStringLiteral("No se puede grabar en el fichero de examen.\r\n"
                                   "Elija otro nombre."));
            continue;
        }
        if (QFileInfo::exists(nombre) && nombre != m_state.textFile) {
            // No is the default: Enter alone does not destroy a file.
            const MessageAnswer respuesta = m_seam.showMessage(
                {QStringLiteral("El archivo ya existe.\r\n¿Desea sobreescribirlo?"), kTituloGuardar,
                 MessageButtons::YesNo, MessageIcon::Exclamation, MessageAnswer::No});
            if (respuesta != MessageAnswer::Yes) {
                continue;
            }
        }
        if (!exam_text::write(nombre, textoTexto())) {
            mensaje(QStringLiteral("Se produjo un error al guarda."), MessageIcon::Critical);
            return;
        }
        m_state.textFile = nombre;
        m_state.textModified = false;
        return;
    }
}

void frm_principal::texto_KeyPress(int &)
{
    if (m_settings.entrenamiento) {
        m_state.textModified = true;
    }
}
