// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/status_line.h"

#include <algorithm>

namespace {

const QString kErrorText = QStringLiteral("¡¡¡ ERROR !!!");

} // namespace

StatusLine::StatusLine(QWidget *parent) : LabelHolder(new QLabel, parent)
{
    QLabel *line = label();
    line->setObjectName(QStringLiteral("status"));
    setMinimumHeight(24);
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
    line->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    StatusLine::measure();
}

// The error message's width (the label's own hint would widen the column for a long
// text: it wraps instead), and the height of one line at least.
QSize StatusLine::room(QSize labelHint, QSize errorHint) const
{
    return QSize(errorHint.width(), std::max({labelHint.height(), errorHint.height(), 24}));
}

int StatusLine::heightForWidth(int width) const
{
    return std::max({label()->heightForWidth(width), m_errorHint.height(), 24});
}

void StatusLine::forgetMeasures()
{
    m_texts.clear();
}

void StatusLine::measure()
{
    QLabel *line = label();
    if (m_texts.isEmpty()) {
        // The error message measured as the label measures it, in the label's look.
        QLabel probe(kErrorText);
        probe.setFont(line->font());
        probe.setContentsMargins(line->contentsMargins());
        probe.setMargin(line->margin());
        probe.setIndent(line->indent());
        m_errorHint = probe.sizeHint();
        m_errorMinimumHint = probe.minimumSizeHint();
    }
    auto known = m_texts.find(line->text());
    if (known == m_texts.end()) {
        known = m_texts.insert(line->text(), {room(line->sizeHint(), m_errorHint),
                                              room(line->minimumSizeHint(), m_errorMinimumHint)});
    }
    if (width() <= 0) {
        known->height = known->hint.height();
    } else if (known->width != width()) {
        known->width = width();
        known->height = heightForWidth(width());
    }
    const bool heightChanged = known->height != m_height;
    m_height = known->height;
    setRoom(known->hint, known->minimumHint, heightChanged);
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    LabelHolder::resizeEvent(event);
    m_height = heightForWidth(width());
}
