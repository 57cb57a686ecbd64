// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/label_holder.h"

#include <QEvent>
#include <QFontMetricsF>

// The holder takes the label's place and its size policy and minimum size, so the layout sees only
// the holder. The label's own minimum is then zeroed because resizeEvent sizes the label to the
// holder. The filter catches the label's font, style and contents-rect changes, and the first
// measure sets the room before any layout asks for it.
LabelHolder::LabelHolder(QLabel *label, QWidget *parent) : QWidget(parent), m_label(label)
{
    m_label->setParent(this);
    setSizePolicy(m_label->sizePolicy());
    setMinimumSize(m_label->minimumSize());
    m_label->setMinimumSize(0, 0);
    m_label->installEventFilter(this);
    LabelHolder::measure();
}

void LabelHolder::setVisible(bool visible)
{
    // The label is switched along with the holder, so hiding the holder also hides the label it
    // contains.
    m_label->setVisible(visible);
    QWidget::setVisible(visible);
}

void LabelHolder::setRoom(QSize hint, QSize minimumHint, bool otherChange)
{
    if (hint != m_hint || minimumHint != m_minimumHint || otherChange) {
        m_hint = hint;
        m_minimumHint = minimumHint;
        updateGeometry();
    }
}

void LabelHolder::measure()
{
    // The digit-width check runs only while nothing is kept, which is on the first measure and
    // after forgetMeasures, so it always follows the label's current font.
    if (m_measured.isEmpty()) {
        const QFontMetricsF metrics(m_label->font());
        const qreal zero = metrics.horizontalAdvance(u'0');
        m_digitsAlike = true;
        for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
            m_digitsAlike = m_digitsAlike && metrics.horizontalAdvance(QChar(digit)) == zero;
        }
    }
    // With digits of equal width, "12:45" and "08:39" both become "00:00" and share one
    // measurement.
    QString shape = m_label->text();
    if (m_digitsAlike) {
        for (QChar &c : shape) {
            if (c >= u'1' && c <= u'9') {
                c = u'0';
            }
        }
    }
    auto known = m_measured.find(shape);
    if (known == m_measured.end()) {
        // As the layout takes them: never under the holder's own minimum size.
        known = m_measured.insert(shape, {m_label->sizeHint().expandedTo(minimumSize()),
                                          m_label->minimumSizeHint().expandedTo(minimumSize())});
    }
    // setRoom calls updateGeometry only when the kept sizes differ from the current ones, so a
    // text of an already measured shape tells the window nothing.
    setRoom(known->hint, known->minimumHint);
}

void LabelHolder::forgetMeasures()
{
    m_measured.clear();
}

bool LabelHolder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        // Sizes measured under the old look would otherwise be reused for new texts; the next
        // measure measures afresh.
        forgetMeasures();
        break;
    default:
        break;
    }
    // The base filter lets the label still receive the event.
    return QWidget::eventFilter(watched, event);
}

bool LabelHolder::event(QEvent *event)
{
    // The label's text, font or margins changed: its window is told only when the
    // room it needs did.
    if (event->type() == QEvent::LayoutRequest) {
        measure();
        // Returning true keeps the request from the base handler, so the window is laid out again
        // only if setRoom found a change.
        return true;
    }
    return QWidget::event(event);
}

void LabelHolder::resizeEvent(QResizeEvent *event)
{
    // The label always covers the whole holder.
    m_label->setGeometry(rect());
    QWidget::resizeEvent(event);
}
