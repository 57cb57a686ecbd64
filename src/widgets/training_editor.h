// SPDX-License-Identifier: GPL-3.0-or-later
// The exam text shown in the reference view and, in training mode, the small editor
// around it: new, open, save and close, with the question before an unsaved text is
// dropped. The commands are only for training mode, and never while a test is armed
// or running.
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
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

    // The exam text the settings name.
    void loadExamText();
    void openTextFile();
    void openCommand();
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
    Seam &m_seam;
    const ExamSettings &m_settings;
    ExamSession &m_session;
    ExamView &m_view;
    QString m_textFile;
    FileDialogRequest m_fileDialog; // shared by the open and save dialogs; keeps the last name
};
