// SPDX-License-Identifier: GPL-3.0-or-later
// The exam text shown in the reference view and, in training mode, the small editor
// around it: new, open, save and close, with the question before an unsaved text is
// dropped. The commands are only for training mode, and never while a test is armed
// or running.
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "core/practice/practice_library.h"
#include "platform/seam.h"

#include <functional>

class ExamView;

class TrainingEditor
{
public:
    TrainingEditor(Seam &seam, const ExamSettings &settings, ExamSession &session, ExamView &view);

    // Whether a test is armed or running: the commands then do nothing.
    std::function<bool()> testInProgress;
    // The text was closed: the window gets ready for another one.
    std::function<void()> onTextClosed;

    // The reference view's text with CR LF line breaks, the positions the session uses.
    QString text() const;
    // Shows `text` without making it an edit.
    void showText(const QString &text);
    // The session's unsaved-text flag from the reference view's document, in training.
    void followModified();
    // The file the text was last opened from or saved to.
    const QString &textFile() const { return m_textFile; }
    // What the history calls the text: a practice text's title, else the file's name
    // without its extension; empty for a text that is in no file.
    QString textTitle() const;
    // Whether the text was made from the candidate's mistakes: its tests are practice.
    bool isMistakePractice() const { return m_mistakePractice; }

    // The exam text the settings name.
    void loadExamText();
    void openTextFile();
    void openCommand();
    // A practice text of the library, opened like a file.
    void openPracticeText(const practice_library::Entry &entry);
    // A text made from the candidate's mistakes, shown as a text in no file.
    void showMistakePractice(const QString &text, const QString &title);
    // Asks whether to save an unsaved text; false when it should stay.
    bool confirmSave();
    void newCommand();
    void closeTextCommand();
    void saveCommand();
    // Whether a paste that makes the text `newLength` long may go in.
    bool pasteAllowed(qsizetype newLength);
    // The menu hides or disables the commands; they check again, so that no other path
    // (a shortcut, a pop-up menu, the close guard) reaches a file dialog.
    bool commandsAvailable() const;

private:
    // Drops the shown text, asked about already, and shows `text` in its place, from
    // `file` under `title`.
    void replaceText(const QString &text, const QString &file, const QString &title,
                     bool mistakePractice);

    Seam &m_seam;
    const ExamSettings &m_settings;
    ExamSession &m_session;
    ExamView &m_view;
    QString m_textFile;
    QString m_textTitle;
    bool m_mistakePractice = false;
    FileDialogRequest m_fileDialog; // shared by the open and save dialogs; keeps the last name
};
