// SPDX-License-Identifier: GPL-3.0-or-later
// Display lines of the two text areas: the lines as the box shows them, wrapped
// lines counting separately. Positions given out count a line break as the two
// characters CR LF, as the rest of the program does; the *Document helpers work in
// the document's own positions, where a paragraph break is one character.
#pragma once

#include "core/exam_settings.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTextOption>

#include <memory>
#include <utility>

class QFontMetricsF;
class QPainter;
class QPlainTextEdit;
class QPointF;
class QRect;
class QTextLayout;
class QTextLine;

namespace text_lines {

// The font both text areas show a test in.
QFont font(const ExamFont &font);

// Number of display lines of the box.
int lineCount(QPlainTextEdit *editBox);

// Text of display line `lineNo` (counted from 1) without its line break; "" for a
// line that does not exist. Lines are not cut at 255 characters: nothing typed is lost.
QString lineText(QPlainTextEdit *editBox, int lineNo);

// Position (CR LF counting two) of the first character of display line `lineNo`
// (counted from 1), or -1 when there is no such line. Every block before the line
// counts as a line break: it is meant for the reference view, not for the typing
// box, whose long paragraphs take several blocks.
int lineStart(QPlainTextEdit *control, int lineNo);

// Lays out every block that has no layout yet at the box's current width, so that
// line numbers can be read. Cheap when nothing changed.
void ensureLayout(QPlainTextEdit *editBox);

// Display line (from 0) that holds document position `pos`.
int lineOfDocumentPosition(QPlainTextEdit *editBox, int pos);

// Document position where display line `lineIndex` (from 0) starts, or -1.
int documentLineStart(QPlainTextEdit *editBox, int lineIndex);

// How far a glyph of the font may reach outside its own cell, in pixels, with one
// pixel more for the smoothing of its edges: what to add on each side of a run of
// characters to cover every pixel its glyphs touch.
qreal glyphReach(const QFontMetricsF &metrics);

// The characters [from, to) of a laid-out line (placed at `origin`) whose glyphs,
// reaching `reach` pixels out of their cells, can touch `exposed`: the whole line when
// the area lies across it, a few characters when the area is a cell of it.
std::pair<int, int> exposedRange(const QTextLine &line, const QPointF &origin, const QRect &exposed,
                                 qreal reach);

// Wrapping as a plain text box does it (its tab stops too), in `mode`.
QTextOption wrappingOption(QTextOption::WrapMode mode);

// The font to lay lines out in: `font` itself, or `font` without shaping when that
// places every character a test can type where shaping places it (a fixed-pitch
// font: no kerning, no ligature), which spares the shaper's work.
QFont layoutFont(const QFont &font);

// One display line's text laid out alone, on one line at (0, 0), with the tab stops
// of a plain text box: its glyphs land where they land in its wrapped paragraph
// (shifted by the line's place), and looking a character up walks this line only,
// not the paragraph.
std::unique_ptr<QTextLayout> singleLine(const QString &text, const QFont &font,
                                        bool leadingIncluded);

// When every character a test can type takes a cell of the same width in a font laid
// out unshaped (see layoutFont), a line of such characters has the glyph of its
// character i at x = i × width: it can be drawn without asking its layout for glyph
// runs, and the characters that meet an area found by division.
struct Cells
{
    qreal width = 0; // 0: the characters do not all take one cell of one font
    QRawFont font;
    QHash<char16_t, quint32> glyphOf;

    // The glyphs of `text`, or nothing when a character of it has no cell (a tab, a
    // character from another font) or there are no cells.
    QList<quint32> glyphsOf(QStringView text) const;
    // The characters [from, to) of a line of `count` whose glyphs, reaching `reach`
    // pixels out of their cells, can touch `exposed`; the line's first cell starts at x.
    std::pair<int, int> exposed(qreal x, int count, const QRect &exposed, qreal reach) const;
    // Draws `glyphs`, those of the cells [from, to) of a line, with the painter's pen;
    // the line's first cell starts at `origin` and its baseline lies `ascent` below it.
    void draw(QPainter &painter, const QPointF &origin, qreal ascent, const quint32 *glyphs,
              int from, int to) const;
};

// The cells of `laidOutFont` (a font from layoutFont), or none.
Cells cellsOf(const QFont &laidOutFont);

} // namespace text_lines
