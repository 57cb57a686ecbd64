// SPDX-License-Identifier: GPL-3.0-or-later
// A label that changes its text often (a training test's counters every second, the
// status line at every wrong key) in a holder. A label asks its window to lay itself
// out again at every change of text, and the whole window then is; the holder takes
// those requests itself and tells its window only when the room the label needs
// changed. It measures a text once for each shape: texts that differ only in their
// digits take the same room when the font's digits take the same width, as those of
// a desktop's fonts do (a text is measured on its own when they do not).
#pragma once

#include <QHash>
#include <QLabel>
#include <QWidget>

class LabelHolder : public QWidget
{
    Q_OBJECT

public:
    // Takes `label` in, with its minimum size (the holder keeps it, the label fills
    // the holder), and takes its place wherever the holder is put.
    explicit LabelHolder(QLabel *label, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimumHint; }
    // Shows or hides the label and the room kept for it.
    void setVisible(bool visible) override;

protected:
    // Works out the room for the label's present text and passes it to setRoom.
    virtual void measure();
    // Forgets what was measured: the label's look changed.
    virtual void forgetMeasures();
    // The room the label needs; the window hears of it when it or `otherChange` did.
    void setRoom(QSize hint, QSize minimumHint, bool otherChange = false);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_label;
    QSize m_hint;
    QSize m_minimumHint;
    bool m_digitsAlike = false;
    struct Room
    {
        QSize hint;
        QSize minimumHint;
    };
    QHash<QString, Room> m_measured;
};
