// SPDX-License-Identifier: GPL-3.0-or-later
// The reference text view. It shows the exam text, doubles as the small editor of
// training mode and, during a test, shows the typed part in blue with an underline.
// The mark and the background are painted over the text, never written into the
// document, so marking a character does not lay the paragraph out again.
#pragma once

#include <QPlainTextEdit>

#include <functional>

class ReferenceView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReferenceView(QWidget *parent = nullptr);

    // The window's handlers for the events the lockdown and the editor watch.
    std::function<void(int &keyAscii)> onKeyPress;
    std::function<void(Qt::MouseButton, QPoint globalPos)> onMouseDown;
    std::function<void(Qt::MouseButton)> onMouseUp;
    // Asked before a paste with the length the text would then have in a file (line
    // breaks as CR LF); false keeps the paste out. Without it every text goes in.
    std::function<bool(qsizetype newLength)> onPaste;

    // Marks the document range [0, end) as typed; end 0 removes the mark.
    // `startOfLine` is where the display line of `end` starts: the mark is kept as
    // two pieces split there, so a key repaints only its own line and the piece
    // before it changes once per line.
    void markUpTo(int end, int startOfLine = 0);
    int markEnd() const { return m_markEnd; }
    void setBackground(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int m_markEnd = 0;
    // Number of the block whose layout keeps its shaped glyphs, -1 for none.
    int m_cachedBlock = -1;
    QColor m_background;
};
