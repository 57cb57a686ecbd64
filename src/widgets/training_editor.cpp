// SPDX-License-Identifier: GPL-3.0-or-later
// The exam text in the reference view: loading the configured text, and in training
// mode the small editor's commands (new, open, save, close). Every file is read
// whole before the view changes, so a failure leaves the shown text, its file name
// and its modified flag as they were; the messages are shown here, at the edge.
#include "widgets/training_editor.h"

#include "core/ansi_codec.h"
#include "core/exam_text.h"
#include "widgets/administrator.h"
#include "widgets/exam_view.h"
#include "widgets/reference_view.h"
#include "widgets/typing_box.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextDocument>

TrainingEditor::TrainingEditor(Seam &seam, const ExamSettings &settings, ExamSession &session,
                               ExamView &view)
    : m_seam(seam), m_settings(settings), m_session(session), m_view(view)
{
}

// The document's raw text keeps every character as typed (a no-break space stays
// one); its paragraph separators become CR LF.
QString TrainingEditor::text() const
{
    return ansi_codec::withCrLf(m_view.referenceView()->document()->toRawText());
}

// Showing a text is no edit: the padded text of a test, and the text given back after
// it, leave an unsaved edit unsaved. Emptying the view, Qt reports the document as
// modified and then clears the flag without a word: the session reads it again.
void TrainingEditor::showText(const QString &text)
{
    m_view.showText(text);
    followModified();
}

void TrainingEditor::followModified()
{
    m_session.setTextModified(m_settings.training &&
                              m_view.referenceView()->document()->isModified());
}

// A paste into the reference view (an editor in training mode, outside a test) may
// not make it longer than an exam text file the program opens: such a text could
// not be opened again once saved, and a paragraph of megabytes makes every edit slow.
bool TrainingEditor::pasteAllowed(qsizetype newLength)
{
    if (newLength <= exam_text::kMaxBytes) {
        return true;
    }
    administrator::tell(m_seam,
                        QStringLiteral("No se ha pegado: el texto pasaría de 1 MB, lo más que "
                                       "puede tener un texto de examen."),
                        MessageIcon::Exclamation);
    return false;
}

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

// One box for a text that could not be read.
void showReadFailure(Seam &seam, const Outcome &why)
{
    seam.showMessage({why.error(), QStringLiteral("Error"), MessageButtons::Ok,
                      MessageIcon::Exclamation, MessageAnswer::Ok});
}

} // namespace

void TrainingEditor::loadExamText()
{
    const QString path = exam_settings::joinPath(m_settings.examTextDir, m_settings.examTextFile);
    const exam_text::Text loaded =
        exam_text::load(path, QStringLiteral("No existe el archivo con el texto a mecanografiar."));
    if (!loaded.outcome) {
        showReadFailure(m_seam, loaded.outcome);
        return;
    }
    showText(loaded.text);
    m_textFile = path;
    m_textTitle.clear();
    m_mistakePractice = false;
}

void TrainingEditor::openTextFile()
{
    prepareTextDialog(m_fileDialog, QStringLiteral("Cargar archivo de texto"));
    const QString fileName = m_seam.getOpenFileName(m_fileDialog);
    if (fileName.isEmpty()) {
        return;
    }
    m_fileDialog.fileName = fileName;
    const exam_text::Text loaded =
        exam_text::load(fileName, QStringLiteral("El archivo no existe."));
    if (!loaded.outcome) {
        showReadFailure(m_seam, loaded.outcome);
        return;
    }
    replaceText(loaded.text, fileName, QString(), false);
}

void TrainingEditor::replaceText(const QString &text, const QString &file, const QString &title,
                                 bool mistakePractice)
{
    m_view.referenceView()->document()->setModified(false);
    closeTextCommand();
    showText(text);
    m_textFile = file;
    m_textTitle = title;
    m_mistakePractice = mistakePractice;
}

void TrainingEditor::openPracticeText(const practice_library::Entry &entry)
{
    if (!commandsAvailable() || !confirmSave()) {
        return;
    }
    const exam_text::Text loaded =
        exam_text::load(entry.path, QStringLiteral("El texto de práctica no existe."));
    if (!loaded.outcome) {
        showReadFailure(m_seam, loaded.outcome);
        return;
    }
    replaceText(loaded.text, entry.path, entry.title, false);
}

void TrainingEditor::showMistakePractice(const QString &text, const QString &title)
{
    if (commandsAvailable() && confirmSave()) {
        replaceText(text, QString(), title, true);
    }
}

QString TrainingEditor::textTitle() const
{
    if (!m_textTitle.isEmpty()) {
        return m_textTitle;
    }
    return m_textFile.isEmpty() ? QString() : QFileInfo(m_textFile).completeBaseName();
}

void TrainingEditor::openCommand()
{
    if (commandsAvailable() && confirmSave()) {
        openTextFile();
    }
}

// The menu hides or disables them; the handlers check again, so that no other path
// (a shortcut, a pop-up menu, the close guard) reaches a file dialog.
bool TrainingEditor::commandsAvailable() const
{
    return m_settings.training && !(testInProgress && testInProgress());
}

bool TrainingEditor::confirmSave()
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

void TrainingEditor::newCommand()
{
    closeTextCommand();
}

void TrainingEditor::closeTextCommand()
{
    if (!commandsAvailable() || !confirmSave()) {
        return;
    }
    m_view.referenceView()->setReadOnly(false);
    showText(QString());
    m_view.typingBox()->clear();
    QTextCursor start = m_view.referenceView()->textCursor();
    start.setPosition(0);
    m_view.referenceView()->setTextCursor(start);
    if (onTextClosed) {
        onTextClosed();
    }
    m_view.setStatusColor(true);
    m_view.referenceView()->document()->setModified(false);
    // A text typed from nothing is the candidate's own, not a practice text.
    m_textTitle.clear();
    m_mistakePractice = false;
}

void TrainingEditor::saveCommand()
{
    if (!commandsAvailable()) {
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
            administrator::tell(m_seam,
                                QStringLiteral("No se puede grabar en el fichero de examen.\r\n"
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
        if (!exam_text::write(fileName, text())) {
            administrator::tell(m_seam, QStringLiteral("Se produjo un error al guarda."),
                                MessageIcon::Critical);
            return;
        }
        m_textFile = fileName;
        m_textTitle.clear();
        m_mistakePractice = false;
        m_view.referenceView()->document()->setModified(false);
        return;
    }
}
