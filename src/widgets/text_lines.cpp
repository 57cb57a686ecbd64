// SPDX-License-Identifier: GPL-3.0-or-later
// Display-line helpers over QPlainTextEdit's layout. Its document layout keeps a
// line count per block once the block is laid out, which makes finding a line by
// number or the line of a position a logarithmic lookup.
#include "widgets/text_lines.h"

#include "core/ansi_codec.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRect>
#include <QTextBlock>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>

namespace text_lines {

QFont font(const ExamFont &font)
{
    QFont shown(font.family);
    shown.setPointSizeF(font.pointSize);
    shown.setBold(font.bold);
    return shown;
}

namespace {

// Whether every block of a document has been laid out since the document last
// changed or its layout cleared blocks (a new width or font clears them all and
// emits update(); an edit clears the blocks it touched and emits update() or
// updateBlock()), so that the look-ups of every key do not walk all the blocks.
class LayoutState : public QObject
{
public:
    static constexpr const char *kObjectName = "layoutState";

    explicit LayoutState(QTextDocument *doc) : QObject(doc)
    {
        setObjectName(QLatin1String(kObjectName));
        connect(doc, &QTextDocument::contentsChange, this, [this] { upToDate = false; });
        connect(doc, &QTextDocument::documentLayoutChanged, this, [this, doc] {
            upToDate = false;
            keepGoing(doc->documentLayout());
        });
        keepGoing(doc->documentLayout());
    }

    bool upToDate = false;

private:
    void keepGoing(QAbstractTextDocumentLayout *layout)
    {
        connect(layout, &QAbstractTextDocumentLayout::update, this, [this] { upToDate = false; });
        connect(layout, &QAbstractTextDocumentLayout::updateBlock, this,
                [this] { upToDate = false; });
    }
};

LayoutState *stateOf(QTextDocument *doc)
{
    // Found by name: the class has no meta-object of its own to be told apart by.
    auto *blockState = doc->findChild<QObject *>(QLatin1String(LayoutState::kObjectName),
                                                 Qt::FindDirectChildrenOnly);
    return blockState ? static_cast<LayoutState *>(blockState) : new LayoutState(doc);
}

} // namespace

void ensureLayout(QPlainTextEdit *editBox)
{
    QTextDocument *doc = editBox->document();
    LayoutState *blockState = stateOf(doc);
    if (blockState->upToDate) {
        return;
    }
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() == 0) {
            layout->blockBoundingRect(b); // lays the block out and records its line count
        }
    }
    blockState->upToDate = true;
}

int lineCount(QPlainTextEdit *editBox)
{
    ensureLayout(editBox);
    const QTextBlock last = editBox->document()->lastBlock();
    return last.firstLineNumber() + last.lineCount();
}

namespace {

// The block holding display line `lineIndex` (from 0) and the line's index in it.
QTextBlock blockOfLine(QPlainTextEdit *editBox, int lineIndex, int *inBlockIndex)
{
    if (lineIndex < 0) {
        return {};
    }
    ensureLayout(editBox);
    const QTextBlock b = editBox->document()->findBlockByLineNumber(lineIndex);
    if (!b.isValid() || lineIndex - b.firstLineNumber() >= b.layout()->lineCount()) {
        return {};
    }
    *inBlockIndex = lineIndex - b.firstLineNumber();
    return b;
}

} // namespace

QString lineText(QPlainTextEdit *editBox, int lineNo)
{
    int inBlockIndex = 0;
    const QTextBlock b = blockOfLine(editBox, lineNo - 1, &inBlockIndex);
    if (!b.isValid()) {
        return {};
    }
    const QTextLine line = b.layout()->lineAt(inBlockIndex);
    return b.text().mid(line.textStart(), line.textLength());
}

int documentLineStart(QPlainTextEdit *editBox, int lineIndex)
{
    int inBlockIndex = 0;
    const QTextBlock b = blockOfLine(editBox, lineIndex, &inBlockIndex);
    if (!b.isValid()) {
        return -1;
    }
    return b.position() + b.layout()->lineAt(inBlockIndex).textStart();
}

int lineStart(QPlainTextEdit *control, int lineNo)
{
    const int pos = documentLineStart(control, lineNo - 1);
    if (pos < 0) {
        return -1;
    }
    // Every paragraph break before the line is one character in the document and two
    // (CR LF) in the program's positions.
    return pos + control->document()->findBlock(pos).blockNumber();
}

int lineOfDocumentPosition(QPlainTextEdit *editBox, int pos)
{
    ensureLayout(editBox);
    const QTextBlock b = editBox->document()->findBlock(pos);
    if (!b.isValid()) {
        return 0;
    }
    const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

qreal glyphReach(const QFontMetricsF &metrics)
{
    return std::max<qreal>(0, -std::min(metrics.minLeftBearing(), metrics.minRightBearing())) + 1;
}

std::pair<int, int> exposedRange(const QTextLine &line, const QPointF &origin, const QRect &exposed,
                                 qreal reach)
{
    const QRectF lineRect = line.rect().translated(origin);
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    if (exposed.left() <= lineRect.left() && exposed.right() >= lineRect.right()) {
        return {lineStart, lineEnd};
    }
    return {std::max(lineStart, line.xToCursor(exposed.left() - reach - origin.x()) - 1),
            std::min(lineEnd, line.xToCursor(exposed.right() + 1 + reach - origin.x()) + 1)};
}

namespace {

// The tab stops of a plain text box.
constexpr qreal kTabStop = 80;

// Every printable character a test can type.
QString typableCharacters()
{
    QString sample;
    for (int code = 0x20; code <= 0xff; ++code) {
        const QChar c = ansi_codec::charOf(code);
        if (c.isPrint()) {
            sample += c;
        }
    }
    return sample;
}

// Whether `font` places every character a test can type where it places it shaped.
bool sameWithoutShaping(const QFont &font)
{
    if (!QFontInfo(font).fixedPitch()) {
        return false;
    }
    QString sample = typableCharacters();
    sample += sample; // every character after every other one at least once in a row
    QFont unshaped(font);
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    QTextLayout shapedLayout(sample, font);
    QTextLayout unshapedLayout(sample, unshaped);
    for (QTextLayout *layout : {&shapedLayout, &unshapedLayout}) {
        layout->setTextOption(QTextOption(Qt::AlignLeft));
        layout->beginLayout();
        layout->createLine();
        layout->endLayout();
    }
    const QTextLine shapedLine = shapedLayout.lineAt(0);
    const QTextLine unshapedLine = unshapedLayout.lineAt(0);
    for (int i = 0; i <= sample.size(); ++i) {
        if (shapedLine.cursorToX(i) != unshapedLine.cursorToX(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

QTextOption wrappingOption(QTextOption::WrapMode mode)
{
    QTextOption option;
    option.setWrapMode(mode);
    option.setTabStopDistance(kTabStop);
    return option;
}

QFont layoutFont(const QFont &font)
{
    QFont laidOut(font);
    if (sameWithoutShaping(font)) {
        laidOut.setStyleStrategy(QFont::PreferNoShaping);
    }
    return laidOut;
}

std::unique_ptr<QTextLayout> singleLine(const QString &text, const QFont &font,
                                        bool leadingIncluded)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setTextOption(wrappingOption(QTextOption::NoWrap));
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(leadingIncluded);
    layout->endLayout();
    return layout;
}

Cells cellsOf(const QFont &laidOutFont)
{
    Cells cells;
    if (!(laidOutFont.styleStrategy() & QFont::PreferNoShaping)) {
        return cells;
    }
    const QString sample = typableCharacters();
    QTextLayout probe(sample, laidOutFont);
    probe.setTextOption(wrappingOption(QTextOption::NoWrap));
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != sample.size()) {
        return cells; // some character comes from another font, or takes more than one glyph
    }
    const qreal width = line.cursorToX(1);
    for (int i = 0; i <= sample.size(); ++i) {
        if (line.cursorToX(i) != i * width) {
            return cells;
        }
    }
    const QList<quint32> glyphs = runs.front().glyphIndexes();
    for (int i = 0; i < sample.size(); ++i) {
        cells.glyphOf.insert(sample.at(i).unicode(), glyphs.at(i));
    }
    cells.font = runs.front().rawFont();
    cells.width = width;
    return cells;
}

QList<quint32> Cells::glyphsOf(QStringView text) const
{
    QList<quint32> glyphs;
    if (width <= 0) {
        return glyphs;
    }
    glyphs.reserve(text.size());
    for (const QChar c : text) {
        const auto glyph = glyphOf.constFind(c.unicode());
        if (glyph == glyphOf.cend()) {
            return {};
        }
        glyphs.append(*glyph);
    }
    return glyphs;
}

std::pair<int, int> Cells::exposed(qreal x, int count, const QRect &area, qreal reach) const
{
    const int from = std::max(0, int(std::floor((area.left() - reach - x) / width)) - 1);
    const int to = std::min(count, int(std::ceil((area.right() + 1 + reach - x) / width)) + 1);
    return {from, std::max(from, to)};
}

void Cells::draw(QPainter &painter, const QPointF &origin, qreal ascent, const quint32 *glyphs,
                 int from, int to) const
{
    if (to <= from) {
        return;
    }
    QVarLengthArray<QPointF, 64> positions;
    for (int i = from; i < to; ++i) {
        positions.append(QPointF(i * width, ascent));
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(glyphs, positions.constData(), to - from);
    painter.drawGlyphRun(origin, run);
}

} // namespace text_lines
