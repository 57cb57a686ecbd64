// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the seam: Qt's message boxes, input box, file dialogs,
// printer, beep and clipboard; on X11, the device of each key through XInput 2.
#pragma once

#include "platform/seam.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class X11KeySource;

class QtSeam : public Seam
{
public:
    // Starts reading where keys come from, where the platform tells it.
    QtSeam();
    ~QtSeam() override;
    QtSeam(const QtSeam &) = delete;
    QtSeam &operator=(const QtSeam &) = delete;

    // Dialogs are shown over `parent` once it is set.
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    MessageAnswer showMessage(const MessageBoxRequest &request) override;
    std::optional<QString> askPassword(const QString &title, const QString &prompt) override;
    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &text) override;
    std::optional<Adaptation> askAdaptation(const QString &who, const Adaptation &current) override;
    QString getOpenFileName(const FileDialogRequest &request) override;
    QString getSaveFileName(const FileDialogRequest &request) override;
    Outcome printText(const QString &text) override;
    void beep() override;
    void clearClipboard() override;
    key_source::Source keySource(quint32 nativeScanCode, quint64 timestamp) override;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<X11KeySource> m_keySource;
};
