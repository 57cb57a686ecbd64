// SPDX-License-Identifier: GPL-3.0-or-later
// The seam for tests: plays back queued answers and records every box, dialog,
// print job, beep and clipboard call, so tests can check the exact texts.
#pragma once

#include "platform/seam.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

class FakeSeam : public Seam
{
public:
    struct Shown
    {
        MessageBoxRequest request;
    };

    // Answers played back in order; a box with no queued answer gets Ok or its
    // default button, a password box gets Cancel, a dialog gets Cancel.
    QQueue<MessageAnswer> answers;
    QQueue<std::optional<QString>> passwords;
    QQueue<std::optional<QString>> texts;
    QQueue<std::optional<Adaptation>> adaptations;
    QStringList adaptationPrompts; // the candidate each adaptation box was for
    QQueue<QString> openFiles;
    QQueue<QString> saveFiles;
    QQueue<Outcome> printOutcomes; // empty: every job succeeds
    // Runs at each print job, before its outcome: lets a test look at the window
    // while it prints.
    std::function<void(const QString &text)> onPrint;

    QList<MessageBoxRequest> messages;
    QList<std::pair<QString, QString>> passwordPrompts; // title, prompt
    QList<std::pair<QString, QString>> textPrompts;     // title, prompt
    QList<FileDialogRequest> openDialogs;
    QList<FileDialogRequest> saveDialogs;
    QStringList printed;
    int beeps = 0;
    int clipboardClears = 0;

    MessageAnswer showMessage(const MessageBoxRequest &request) override
    {
        messages.append(request);
        if (!answers.isEmpty()) {
            return answers.dequeue();
        }
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : request.defaultButton;
    }
    std::optional<QString> askPassword(const QString &title, const QString &prompt) override
    {
        passwordPrompts.append({title, prompt});
        return passwords.isEmpty() ? std::nullopt : passwords.dequeue();
    }
    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &) override
    {
        textPrompts.append({title, prompt});
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    std::optional<Adaptation> askAdaptation(const QString &who, const Adaptation &) override
    {
        adaptationPrompts.append(who);
        return adaptations.isEmpty() ? std::nullopt : adaptations.dequeue();
    }
    QString getOpenFileName(const FileDialogRequest &request) override
    {
        openDialogs.append(request);
        return openFiles.isEmpty() ? QString() : openFiles.dequeue();
    }
    QString getSaveFileName(const FileDialogRequest &request) override
    {
        saveDialogs.append(request);
        return saveFiles.isEmpty() ? QString() : saveFiles.dequeue();
    }
    Outcome printText(const QString &text) override
    {
        if (onPrint) {
            onPrint(text);
        }
        const Outcome outcome =
            printOutcomes.isEmpty() ? Outcome::success() : printOutcomes.dequeue();
        if (outcome) {
            printed.append(text);
        }
        return outcome;
    }
    void beep() override { ++beeps; }
    void clearClipboard() override { ++clipboardClears; }
    // Where keys come from, by native scan code; a code not listed is unknown.
    QHash<quint32, key_source::Source> keySources;
    key_source::Source keySource(quint32 nativeScanCode, quint64) override
    {
        return keySources.value(nativeScanCode, key_source::Source::Unknown);
    }

    QStringList messageTexts() const
    {
        QStringList out;
        for (const MessageBoxRequest &m : messages) {
            out.append(m.text);
        }
        return out;
    }
};
