// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/status_line.h"

#include <QEvent>

#include <algorithm>

namespace {

const QString kErrorText = QStringLiteral("¡¡¡ ERROR !!!");

} // namespace

StatusLine::StatusLine(QWidget *parent) : QWidget(parent), m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("status"));
    m_label->setMinimumHeight(24);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_label->installEventFilter(this);
    measure();
}

// The error message's width (the label's own hint would widen the column for a long
// text: it wraps instead), and the height of one line at least.
QSize StatusLine::room(QSize labelHint, QSize errorHint) const
{
    return QSize(errorHint.width(), std::max({labelHint.height(), errorHint.height(), 24}));
}

int StatusLine::heightForWidth(int width) const
{
    return std::max({m_label->heightForWidth(width), m_errorHint.height(), 24});
}

void StatusLine::measure()
{
    if (m_measured.isEmpty()) {
        // The error message measured as the label measures it, in the label's look.
        QLabel probe(kErrorText);
        probe.setFont(m_label->font());
        probe.setContentsMargins(m_label->contentsMargins());
        probe.setMargin(m_label->margin());
        probe.setIndent(m_label->indent());
        m_errorHint = probe.sizeHint();
        m_errorMinimumHint = probe.minimumSizeHint();
    }
    auto known = m_measured.find(m_label->text());
    if (known == m_measured.end()) {
        known = m_measured.insert(m_label->text(),
                                  {room(m_label->sizeHint(), m_errorHint),
                                   room(m_label->minimumSizeHint(), m_errorMinimumHint)});
    }
    if (width() <= 0) {
        known->height = known->hint.height();
    } else if (known->width != width()) {
        known->width = width();
        known->height = heightForWidth(width());
    }
    if (known->hint != m_hint || known->minimumHint != m_minimumHint || known->height != m_height) {
        m_hint = known->hint;
        m_minimumHint = known->minimumHint;
        m_height = known->height;
        updateGeometry();
    }
}

QSize StatusLine::sizeHint() const
{
    return m_hint;
}

QSize StatusLine::minimumSizeHint() const
{
    return m_minimumHint;
}

bool StatusLine::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_measured.clear();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool StatusLine::event(QEvent *event)
{
    // The label's text, font or margins changed: its window is told only when the
    // room it needs did.
    if (event->type() == QEvent::LayoutRequest) {
        measure();
        return true;
    }
    return QWidget::event(event);
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    m_label->setGeometry(rect());
    m_height = heightForWidth(width());
    QWidget::resizeEvent(event);
}
