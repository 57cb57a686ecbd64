// SPDX-License-Identifier: GPL-3.0-or-later
// Everything modal or outside the process goes through this one interface: message
// boxes, the password box, the open and save dialogs, the printer, the beep, the
// clipboard and where a key came from. The program uses the Qt implementation; tests play back
// answers.
#pragma once

#include "core/adaptation.h"
#include "core/key_source.h"
#include "core/outcome.h"

#include <QString>

#include <optional>

enum class MessageIcon
{
    None,
    Information,
    Exclamation,
    Critical,
    Question
};
enum class MessageButtons
{
    Ok,
    YesNo
};
enum class MessageAnswer
{
    Ok,
    Yes,
    No
};

struct MessageBoxRequest
{
    QString text; // line breaks as the program writes them (CR LF or CR)
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    MessageAnswer defaultButton = MessageAnswer::Ok;
};

struct FileDialogRequest
{
    QString title;
    QString filter;        // e.g. "Archivos de texto (*.txt)"
    QString defaultSuffix; // added to a name given without one
    QString directory;     // where the dialog starts
    QString fileName;      // pre-filled name; survives from one use to the next
};

class Seam
{
public:
    virtual ~Seam() = default;

    virtual MessageAnswer showMessage(const MessageBoxRequest &request) = 0;
    // The typed text, or nothing when the box was cancelled.
    virtual std::optional<QString> askPassword(const QString &title, const QString &prompt) = 0;
    // A line of text shown as typed, starting from `text`; nothing when cancelled.
    virtual std::optional<QString> askText(const QString &title, const QString &prompt,
                                           const QString &text) = 0;
    // The adaptation set in its box, starting from `current`, for the candidate `who`
    // (empty in training); nothing when cancelled.
    virtual std::optional<Adaptation> askAdaptation(const QString &who,
                                                    const Adaptation &current) = 0;
    // The chosen path, or an empty text when the dialog was cancelled.
    virtual QString getOpenFileName(const FileDialogRequest &request) = 0;
    virtual QString getSaveFileName(const FileDialogRequest &request) = 0;
    // One print job of plain text on the default printer.
    virtual Outcome printText(const QString &text) = 0;
    virtual void beep() = 0;
    // Empties the clipboard and, where there is one, the selection clipboard.
    virtual void clearClipboard() = 0;
    // Where the key the window is receiving came from, by its native scan code (the
    // X11 key code; 0 for an input method's commit) and its time (the event's
    // timestamp, the X server's milliseconds). Unknown where the platform cannot tell.
    // On Windows a low-level keyboard hook's LLKHF_INJECTED flag gives the same answer
    // for the same question.
    virtual key_source::Source keySource(quint32 nativeScanCode, quint64 timestamp)
    {
        Q_UNUSED(nativeScanCode);
        Q_UNUSED(timestamp);
        return key_source::Source::Unknown;
    }
};
