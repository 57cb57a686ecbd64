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

const QString kSaveCaption = QStringLiteral("Guardar");

// The fixed part of the shared file dialog; its file name is left alone, so the
// dialog offers the last name used.
void prepareTextDialog(FileDialogRequest &dialog, const QString &title)
{
    dialog.title = title;
    dialog.filter = QStringLiteral("Archivos de texto (*.txt)");
    dialog.defaultSuffix = QStringLiteral("txt");
    // A documents folder that does not exist (a fresh account) would open the dialog
    // in its parent with the folder's name, often "Documents", as the file name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.directory = QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Path strings compared as written, apart from letter case and the separator used:
// relative parts, doubled separators and links are not resolved.
bool samePathIgnoringCase(const QString &a, const QString &b)
{
    return QDir::fromNativeSeparators(a).toUpper() == QDir::fromNativeSeparators(b).toUpper();
}

// One box for a text that could not be read; `missingText` is the routine's own words
// for a missing file.
void showReadFailure(Seam &seam, const exam_text::ReadResult &loaded, const QString &missingText)
{
    QString text;
    switch (loaded.error) {
    case exam_text::ReadError::missing:
        text = missingText;
        break;
    case exam_text::ReadError::tooBig:
        text = QStringLiteral("El archivo es demasiado grande.");
        break;
    case exam_text::ReadError::untypable:
    case exam_text::ReadError::other:
    case exam_text::ReadError::none:
        text = loaded.errorString;
        break;
    }
    seam.showMessage({text, QStringLiteral("Error"), MessageButtons::Ok, MessageIcon::Exclamation,
                      MessageAnswer::Ok});
}

} // namespace

void MainWindow::loadExamText()
{
    const QString path = exam_settings::joinPath(m_settings.examTextDir, m_settings.examTextFile);
    const exam_text::ReadResult loaded = exam_text::read(path);
    if (!loaded.ok()) {
        showReadFailure(m_seam, loaded,
                        QStringLiteral("No existe el archivo con el texto a mecanografiar."));
        return;
    }
    setReferenceText(loaded.text);
    m_textFile = path;
}

void MainWindow::openTextFile()
{
    prepareTextDialog(m_fileDialog, QStringLiteral("Cargar archivo de texto"));
    const QString fileName = m_seam.getOpenFileName(m_fileDialog);
    if (fileName.isEmpty()) {
        return;
    }
    m_fileDialog.fileName = fileName;
    const exam_text::ReadResult loaded = exam_text::read(fileName);
    if (!loaded.ok()) {
        showReadFailure(m_seam, loaded, QStringLiteral("El archivo no existe."));
        return;
    }
    m_referenceView->document()->setModified(false);
    closeTextCommand();
    setReferenceText(loaded.text);
    m_textFile = fileName;
}

void MainWindow::openCommand()
{
    if (textCommandsAvailable() && confirmSave()) {
        openTextFile();
    }
}

// The menu hides or disables them; the handlers check again, so that no other path
// (a shortcut, a pop-up menu, the close guard) reaches a file dialog.
bool MainWindow::textCommandsAvailable() const
{
    return m_settings.training && !testInProgress();
}

void MainWindow::setTextCommandsEnabled(bool enabled)
{
    for (QAction *action :
         {m_newAction, m_openAction, m_saveAction, m_closeTextAction, m_statisticsAction}) {
        action->setEnabled(enabled && m_settings.training);
    }
}

bool MainWindow::confirmSave()
{
    if (!m_session.textModified() || !m_settings.training) {
        return true;
    }
    const MessageAnswer answer = m_seam.showMessage(
        {QStringLiteral("Se ha modificado el texto y aún no se ha guardado.\r\n"
                        "¿Desea guardarlo?"),
         kSaveCaption, MessageButtons::YesNo, MessageIcon::Information, MessageAnswer::Yes});
    if (answer != MessageAnswer::Yes) {
        return true;
    }
    saveCommand();
    return !m_session.textModified();
}

void MainWindow::newCommand()
{
    closeTextCommand();
}

void MainWindow::closeTextCommand()
{
    if (!textCommandsAvailable() || !confirmSave()) {
        return;
    }
    m_initialText.clear();
    m_referenceView->setReadOnly(false);
    setReferenceText(m_initialText);
    m_typingBox->clear();
    QTextCursor start = m_referenceView->textCursor();
    start.setPosition(0);
    m_referenceView->setTextCursor(start);
    setTextCommandsEnabled(true);
    m_startButton->setEnabled(true);
    setLimitFieldsEnabled(m_settings.training);
    setStatusColor(true);
    m_referenceView->document()->setModified(false);
}

void MainWindow::saveCommand()
{
    if (!textCommandsAvailable()) {
        return;
    }
    const QString examTextPath =
        exam_settings::joinPath(m_settings.examTextDir, m_settings.examTextFile);
    for (;;) {
        prepareTextDialog(m_fileDialog, QStringLiteral("Guardar archivo de texto"));
        if (!m_textFile.isEmpty()) {
            m_fileDialog.fileName = m_textFile;
        }
        const QString fileName = m_seam.getSaveFileName(m_fileDialog);
        if (fileName.isEmpty()) {
            return;
        }
        m_fileDialog.fileName = fileName;
        if (samePathIgnoringCase(fileName, examTextPath)) {
            message(QStringLiteral("No se puede grabar en el fichero de examen.\r\n"
                                   "Elija otro nombre."));
            continue;
        }
        if (QFileInfo::exists(fileName) && fileName != m_textFile) {
            // No is the default: Enter alone does not destroy a file.
            const MessageAnswer answer = m_seam.showMessage(
                {QStringLiteral("El archivo ya existe.\r\n¿Desea sobreescribirlo?"), kSaveCaption,
                 MessageButtons::YesNo, MessageIcon::Exclamation, MessageAnswer::No});
            if (answer != MessageAnswer::Yes) {
                continue;
            }
        }
        if (!exam_text::write(fileName, referenceText())) {
            message(QStringLiteral("Se produjo un error al guarda."), MessageIcon::Critical);
            return;
        }
        m_textFile = fileName;
        m_referenceView->document()->setModified(false);
        return;
    }
}
