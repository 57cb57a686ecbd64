// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/typing_box_accessible.h"

#include "widgets/typing_box.h"

#include <QAccessibleWidget>

namespace {

// Presents the TypingBox to assistive technology as an editable, multi-line text. Its value and
// character ranges come from the widget's plain text, and requests to select or move the caret are
// accepted and do nothing.
class TypingBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TypingBoxAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    // Hands itself out as the text interface so screen readers can ask for text ranges; every
    // other interface type falls back to the widget's defaults.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // Only the Value text is the typed content; the name, description and the rest stay as the
        // widget reports them.
        return t == QAccessible::Value ? typed() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        return s;
    }

    // Nothing is selected or moved in the box: the caret is always at the end.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The caret is reported after the last character: with "abc" typed it is at 3.
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    // Qt passes a half-open range: start 1 and end 3 on "abcd" give "bc".
    QString text(int start, int end) const override { return typed().mid(start, end - start); }
    int characterCount() const override { return int(typed().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No formatting attributes: the run is reported as empty, starting and ending at the offset
    // asked about.
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // Reads the widget's plain text on every call, so each answer follows the box's current
    // contents with nothing cached here.
    QString typed() const { return static_cast<const TypingBox *>(widget())->toPlainText(); }
};

// Qt asks this factory about each object that needs an accessible description. Only widgets whose
// class name is TypingBox get one; nullptr lets Qt's other factories or its defaults answer.
QAccessibleInterface *describeTypingBox(const QString &className, QObject *object)
{
    if (className == QLatin1StringView("TypingBox") && object && object->isWidgetType()) {
        return new TypingBoxAccessible(static_cast<QWidget *>(object));
    }
    return nullptr;
}

} // namespace

namespace typing_box_accessible {

void install()
{
    // The function-local static runs the lambda on the first call only, so repeated install calls
    // register the factory once.
    static const bool installed = [] {
        QAccessible::installFactory(describeTypingBox);
        return true;
    }();
    Q_UNUSED(installed);
}

void tellInserted(QWidget *box, int position, QStringView typed)
{
    // With no assistive technology listening, no event is built or sent.
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleTextInsertEvent event(box, position, typed.toString());
    QAccessible::updateAccessibility(&event);
}

} // namespace typing_box_accessible
