// SPDX-License-Identifier: GPL-3.0-or-later
// The status line under the start button: a label ("¡¡¡ ERROR !!!" after a wrong key,
// empty after the next right one, a sentence after a training test) in a holder that
// keeps room for the error message, so that a wrong key and the key after it lay
// nothing out again. A longer text wraps within the column's width rather than
// widening the column.
#pragma once

#include "widgets/label_holder.h"

#include <QHash>

class StatusLine : public LabelHolder
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void measure() override;
    void forgetMeasures() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The room the label needs with its present text, and never less than the error
    // message takes.
    QSize room(QSize labelHint, QSize errorHint) const;

    QSize m_errorHint;
    QSize m_errorMinimumHint;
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
    QHash<QString, Measured> m_texts;
};
