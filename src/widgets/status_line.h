// SPDX-License-Identifier: GPL-3.0-or-later
// The status line under the start button: a label ("¡¡¡ ERROR !!!" after a wrong key,
// empty after the next right one, a sentence after a training test) in a holder that
// keeps room for the error message. A label asks its window to lay itself out again
// whenever its text changes; a wrong key and the key after it would each lay out the
// whole window. The holder takes those requests itself and passes one on only when
// the label then needs more room than it already has. A longer text wraps within the
// column's width rather than widening the column.
#pragma once

#include <QHash>
#include <QLabel>
#include <QWidget>

class StatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The room the label needs with its present text, and never less than the error
    // message takes.
    QSize room(QSize labelHint, QSize errorHint) const;
    // Measures the label's text again, or takes what it measured for that text before.
    void measure();

    QLabel *m_label;
    QSize m_errorHint;
    QSize m_errorMinimumHint;
    QSize m_hint;
    QSize m_minimumHint;
    int m_height = 0; // the height the label's text took at the holder's width
    // What was measured for each text shown, until the label's look changes: the
    // label measures its text anew at every change of text, and a wrapping label lays
    // it out again for its height.
    struct Measured
    {
        QSize hint;
        QSize minimumHint;
        int width = -1; // the holder's width that `height` was measured at
        int height = 0;
    };
    QHash<QString, Measured> m_measured;
};
