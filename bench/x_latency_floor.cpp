// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of Qt 6 Widgets for bench_x_latency (--qt-floor): the least a Widgets
// window does for a typed key. One widget holds one line of text: each key's text is
// appended to it and only that glyph's cell (with the caret before and after it) is
// repainted. Keys arrive the way they arrive in tecleaduras' typing box: through
// Qt's X input path, xkbcommon and the compose input context (the widget takes
// input methods, so a dead key and a letter come as one committed character). The
// font is the exam's (Courier New, 14.25 points, as the sample settings give it).
// Enter, or a line that would leave the window, starts the line again at the left.
#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

class FloorLine : public QWidget
{
public:
    FloorLine()
    {
        QFont exam(QStringLiteral("Courier New"));
        exam.setPointSizeF(14.25);
        setFont(exam);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_InputMethodEnabled);
        setFocusPolicy(Qt::StrongFocus);
        setWindowTitle(QStringLiteral("bench_x_latency floor"));
        resize(900, 600);
        const QFontMetricsF m(font());
        lineHeight_ = std::ceil(m.height());
        ascent_ = m.ascent();
        // How far a glyph may reach out of its advance, on either side.
        reach_ = std::ceil(std::max(-m.minLeftBearing(), -m.minRightBearing())) + 1;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            startAgain();
        } else if (!event->text().isEmpty() && event->text().front().isPrint()) {
            append(event->text());
        } else {
            QWidget::keyPressEvent(event);
        }
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!event->commitString().isEmpty()) {
            append(event->commitString());
        }
        event->accept();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QRect dirty = event->rect();
        p.fillRect(dirty, Qt::white);
        p.setPen(Qt::black);
        for (std::size_t i = 0; i < glyphs_.size(); ++i) {
            if (cell(i).intersects(dirty)) {
                p.drawText(QPointF(glyphs_[i].x, kTop + ascent_), glyphs_[i].text);
            }
        }
        p.fillRect(caret(), Qt::black);
    }

private:
    struct Glyph
    {
        QString text;
        qreal x = 0;
        qreal advance = 0;
    };

    static constexpr int kLeft = 4;
    static constexpr int kTop = 4;
    static constexpr int kCaretWidth = 2;

    QRect cell(std::size_t i) const
    {
        const Glyph &g = glyphs_[i];
        return QRectF(g.x - reach_, kTop, g.advance + 2 * reach_, lineHeight_).toAlignedRect();
    }

    QRect caret() const { return QRectF(x_, kTop, kCaretWidth, lineHeight_).toAlignedRect(); }

    void append(const QString &text)
    {
        const qreal advance = QFontMetricsF(font()).horizontalAdvance(text);
        if (x_ + advance + kCaretWidth > width() - kLeft) {
            startAgain();
        }
        const QRect oldCaret = caret();
        glyphs_.push_back({text, x_, advance});
        x_ += advance;
        update(cell(glyphs_.size() - 1).united(oldCaret).united(caret()));
    }

    void startAgain()
    {
        glyphs_.clear();
        x_ = kLeft;
        update(0, kTop, width(), lineHeight_);
    }

    std::vector<Glyph> glyphs_;
    qreal x_ = kLeft;
    qreal lineHeight_ = 0;
    qreal ascent_ = 0;
    qreal reach_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FloorLine window;
    window.show();
    return QApplication::exec();
}
