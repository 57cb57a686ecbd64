// SPDX-License-Identifier: GPL-3.0-or-later
// Pages drawn with QPainter, row by row: a text document would lay out the whole
// table at once, and a record of ten thousand candidates must stay quick. The pages
// are laid out twice: once only measured, to know how many there are, then drawn.
#include "widgets/record/record_pages.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace record_pages {

namespace {

// Lays out the record as A4 pages with QPainter, keeping a vertical cursor that moves down the
// area inside the margins. paint() builds one layout lambda and runs it twice on the same Pages
// object. The first pass only measures and counts pages, because every drawing helper and footer()
// do nothing while m_drawing is false. The second pass takes that count into m_total, so each
// footer can print "Página N de M", and then draws. Both passes break pages at the same places
// only because no measurement depends on m_drawing. pdf() runs paint() on a QPdfWriter that writes
// into memory, with these 15 mm margins on every side.
constexpr double kMarginMm = 15;

// Column widths of the table, in parts of the page width; the decision and the folder
// are left out on paper, the annex names the files and the decisions.
constexpr double kWidths[] = {8, 11, 11, 7, 8, 7, 8, 9, 6, 6, 6, 9, 8, 10, 10};
// The table's points: small enough for its fifteen columns on A4 upright.
constexpr double kTablePoints = 6.5;
// Fifteen, the number of weights. Both the header labels and each candidate's cells are cut to
// this many before drawing.
constexpr qsizetype kColumns = std::size(kWidths);
// The columns that wrap: the place (with its tie), the name, whether passed, the journal,
// the keys that no hand typed, the date and time.
constexpr bool wraps(qsizetype column)
{
    // With fifteen columns, this picks 0, 2, 11, 12, 13 and 14. Every other column is drawn on a
    // single line.
    return column == 0 || column == 2 || (column >= 11 && column <= 14);
}

// A cursor over the paintable rectangle, in device pixels. m_y is measured from the top of that
// rectangle. Content must end above m_height minus footerHeight(). m_page counts pages in both
// passes.
class Pages
{
public:
    // The painter starts painting on the device as soon as it is constructed, and ends when Pages
    // is destroyed at the end of paint(). The record is held by reference and must outlive this
    // object.
    Pages(QPagedPaintDevice &device, const record::Record &record)
        : m_device(device), m_painter(&device), m_record(record)
    {
        // paintRectPixels gives the area inside the margins, so x = 0 and y = 0 here are already
        // inside the margins.
        const QRect page = m_device.pageLayout().paintRectPixels(m_device.logicalDpiX());
        m_width = page.width();
        m_height = page.height();
        // At the 300 dpi that pdf() sets, m_dot is 300 / 72 ≈ 4.17, so the 30-point footer reserve
        // comes to 125 pixels.
        m_dot = m_device.logicalDpiX() / 72.0;
        m_painter.setPen(Qt::black);
    }

    // Starts a pass: one that only measures (and counts the pages), or the one that draws.
    void begin(bool drawing)
    {
        // Takes the page count left by the previous pass. On the first call it is the initial 1,
        // which is never shown because footer() draws nothing while measuring.
        m_total = m_page;
        m_drawing = drawing;
        m_page = 1;
        m_y = 0;
        // Page 1 gets its footer here. Every later page gets its footer from newPage().
        footer();
    }

    // A zero-height box at full width lets boundingRect grow to the wrapped height. room() may
    // move the cursor to a new page before the title is placed. A 4-point gap follows the title.
    void title(const QString &text, double points, bool bold)
    {
        setFont(points, bold);
        const QRectF box(0, m_y, m_width, 0);
        const QRectF used = m_painter.boundingRect(box, Qt::TextWordWrap | Qt::AlignHCenter, text);
        room(used.height());
        draw(QRectF(0, m_y, m_width, used.height()), Qt::TextWordWrap | Qt::AlignHCenter, text);
        m_y += used.height() + 4 * m_dot;
    }

    void paragraph(const QString &text, double points = 10, bool bold = false)
    {
        setFont(points, bold);
        // Most paragraphs fit on one line: measuring the width is much cheaper than
        // laying the text out to wrap it.
        const QFontMetricsF metrics(m_painter.font());
        // Strictly narrower than the page counts as one line. Text exactly as wide as the page
        // takes the wrapping path.
        const bool oneLine = metrics.horizontalAdvance(text) < m_width;
        const double height =
            oneLine
                ? metrics.height()
                : m_painter.boundingRect(QRectF(0, 0, m_width, 0), Qt::TextWordWrap, text).height();
        room(height);
        draw(QRectF(0, m_y, m_width, height), oneLine ? 0 : Qt::TextWordWrap, text);
        m_y += height + 3 * m_dot;
    }

    void space(double points) { m_y += points * m_dot; }

    // Ten bars, one per point band. The 110-point chart plus 30 points for its labels is requested
    // as a single block, so the chart is never split across pages.
    void histogram(const record::Summary &s, const QString &note)
    {
        const double height = 110 * m_dot;
        room(height + 30 * m_dot);
        setFont(8, false);
        const double line = QFontMetricsF(m_painter.font()).height();
        // Clamped to at least 1, so an all-zero histogram gives bars of height zero rather than a
        // division by zero.
        const int most = std::max(1, *std::max_element(s.histogram.begin(), s.histogram.end()));
        const double slot = m_width / 10.0;
        const double base = m_y + height;
        for (int i = 0; i < 10; ++i) {
            // Scaled so the tallest bar leaves two label lines above it. With a largest count of
            // 20, a band of 5 gets a quarter of (height − 2 lines).
            const double bar = (height - 2 * line) * s.histogram[std::size_t(i)] / most;
            // Each bar takes the middle 70% of its tenth of the width, leaving 15% on either side.
            const QRectF rect(i * slot + slot * 0.15, base - bar, slot * 0.7, bar);
            if (m_drawing) {
                m_painter.fillRect(rect, QColor(90, 120, 170));
            }
            draw(QRectF(i * slot, base - bar - line, slot, line), Qt::AlignCenter,
                 QString::number(s.histogram[std::size_t(i)]));
            draw(QRectF(i * slot, base + 2 * m_dot, slot, line), Qt::AlignCenter,
                 i == 9 ? u"9–10"_s : u"%1–%2"_s.arg(i).arg(i + 1));
        }
        drawLine(QPointF(0, base), QPointF(m_width, base));
        // Moves the cursor below the band labels under the axis. trimmed() drops the trailing
        // space of the fixed text when the note is empty.
        m_y = base + line + 6 * m_dot;
        paragraph((u"Número de candidatos por nota final (de punto en punto). "_s + note).trimmed(),
                  8);
    }

    // Shorter labels replace five headers so they fit the narrow columns. The header row is three
    // lines tall and is repeated at the top of every page the table reaches.
    void table(const std::vector<record::Candidate> &candidates)
    {
        QStringList heads = record::headers().first(kColumns);
        heads[6] = u"Tec. exactas/min"_s;
        heads[8] = u"Nota veloc."_s;
        heads[9] = u"Nota exact."_s;
        heads[12] = u"Diario"_s;
        heads[13] = u"Teclas sin mano"_s;
        setFont(kTablePoints, false);
        const double line = QFontMetricsF(m_painter.font()).height() * 1.25;
        const auto header = [&] {
            setFont(kTablePoints, true);
            drawRow(heads, line * 3, true);
            setFont(kTablePoints, false);
        };
        room(line * 3);
        header();
        // Taken after header() has restored the regular font, so measurements match the font the
        // cells are drawn in.
        const QFontMetricsF metrics(m_painter.font());
        for (const record::Candidate &c : candidates) {
            const QStringList cells = record::row(c).first(kColumns);
            // A name is never cut on the record to sign: a long one takes more lines.
            int lines = 1;
            for (qsizetype column = 0; column < kColumns; ++column) {
                // Minus the 1.5 points of padding that drawRow leaves on each side.
                const double width = columnWidth(column) - 3 * m_dot;
                if (!wraps(column) || metrics.horizontalAdvance(cells.at(column)) < width) {
                    continue;
                }
                const QRectF wrapped = m_painter.boundingRect(QRectF(0, 0, width, 0),
                                                              Qt::TextWordWrap, cells.at(column));
                // The −0.01 stops a height a hair over an exact multiple from adding a line. For
                // example, 2.005 lines gives ceil(1.995) = 2.
                lines = std::max(lines, int(std::ceil(wrapped.height() / metrics.height() - 0.01)));
            }
            const double height = line * std::max(1, lines);
            // A row that does not fit above the footer moves to a new page together with a
            // repeated header. Unlike room(), this check applies even at the top of a page.
            if (m_y + height > m_height - footerHeight()) {
                newPage();
                header();
            }
            drawRow(cells, height, false);
        }
        m_y += 6 * m_dot;
    }

    // The place and date, then a block to sign for each member of the tribunal (three
    // in a row), each with the role and the name when the particulars give them.
    void signatures(const tribunal_file::Particulars &particulars)
    {
        setFont(10, false);
        const double line = QFontMetricsF(m_painter.font()).height();
        // Asks for ten lines, so the place-and-date line is not left alone at the foot of a page.
        room(line * 10);
        paragraph(particulars.signingLine());
        space(10);
        std::vector<tribunal_file::Member> who = particulars.members;
        if (who.empty()) {
            // With no members in the particulars, three blank blocks are printed under generic
            // role titles, to be filled in by hand.
            who = {{u"El/La Presidente/a"_s, {}}, {u"El/La Secretario/a"_s, {}}, {u"Vocal"_s, {}}};
        }
        constexpr std::size_t kPerRow = 3;
        const double slot = m_width / kPerRow;
        for (std::size_t first = 0; first < who.size(); first += kPerRow) {
            room(line * 8);
            setFont(10, false);
            for (std::size_t i = first; i < std::min(who.size(), first + kPerRow); ++i) {
                const double left = double(i - first) * slot + 8 * m_dot;
                const double width = slot - 16 * m_dot;
                draw(QRectF(left, m_y, width, line), Qt::AlignCenter, who[i].role);
                drawLine(QPointF(left, m_y + line * 5), QPointF(left + width, m_y + line * 5));
                draw(QRectF(left, m_y + line * 5.2, width, line * 2),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     u"Fdo.: %1"_s.arg(who[i].name));
            }
            m_y += line * 8;
        }
    }

    // The device is asked for a page only when drawing. The count and the cursor move in both
    // passes, which is what makes the measured m_total match the drawn pages.
    void newPage()
    {
        if (m_drawing) {
            m_device.newPage();
        }
        ++m_page;
        m_y = 0;
        footer();
    }

    int page() const { return m_page; }

private:
    void setFont(double points, bool bold)
    {
        // A fresh font is built on every call, so bold or size never carries over from the
        // previous block.
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(points);
        font.setBold(bold);
        // Without shaping there are no ligatures, so a search in the PDF finds "fi".
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_painter.setFont(font);
    }
    double footerHeight() const { return 30 * m_dot; }
    // Never breaks at the top of a page (m_y == 0). A block taller than a page is therefore placed
    // anyway, instead of producing empty pages.
    void room(double height)
    {
        if (m_y > 0 && m_y + height > m_height - footerHeight()) {
            newPage();
        }
    }
    // The exam's title, "Página N de M", and a box where the tribunal initials the page.
    void footer()
    {
        if (!m_drawing) {
            return;
        }
        const QFont kept = m_painter.font();
        setFont(7, false);
        const double base = m_height - 10 * m_dot;
        m_painter.drawText(QRectF(0, base, m_width, 10 * m_dot), Qt::AlignRight | Qt::AlignBottom,
                           u"Página %1 de %2"_s.arg(m_page).arg(m_total));
        const QRectF box(0, m_height - 26 * m_dot, 150 * m_dot, 26 * m_dot);
        m_painter.setPen(QPen(Qt::black, 0.5 * m_dot));
        m_painter.drawRect(box);
        m_painter.setPen(Qt::black);
        m_painter.drawText(box.adjusted(3 * m_dot, 2 * m_dot, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                           u"Rúbricas del tribunal"_s);
        m_painter.drawText(QRectF(box.right() + 8 * m_dot, base, m_width / 2, 10 * m_dot),
                           Qt::AlignLeft | Qt::AlignBottom, m_record.title);
        m_painter.setFont(kept);
    }
    // Layout text reaches the page only through this helper and drawLine(), so the measuring pass
    // paints nothing.
    void draw(const QRectF &rect, int flags, const QString &text)
    {
        if (m_drawing) {
            m_painter.drawText(rect, flags, text);
        }
    }
    void drawLine(const QPointF &from, const QPointF &to)
    {
        if (m_drawing) {
            m_painter.drawLine(from, to);
        }
    }
    // A column's share of the width is its weight over the total of 124. On A4 with 15 mm margins
    // (180 mm wide), column 0 with weight 8 gets 8 / 124 × 180 ≈ 11.6 mm.
    double columnWidth(qsizetype column) const
    {
        double total = 0;
        for (const double w : kWidths) {
            total += w;
        }
        return m_width * kWidths[column] / total;
    }
    // Columns 1, 2 and 11 onward are aligned left, the rest right. Headers and wrapping columns
    // wrap. Column 1 is elided to its cell width. Every other column is drawn as it is.
    void drawRow(const QStringList &cells, double height, bool header)
    {
        const QFontMetricsF metrics(m_painter.font());
        double x = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double w = columnWidth(i);
            const QRectF cell(x + 1.5 * m_dot, m_y, w - 3 * m_dot, height);
            const int align =
                (i == 1 || i == 2 || i >= 11 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            if (!m_drawing) {
                // Only measured.
            } else if (header || wraps(i)) {
                m_painter.drawText(cell, align | Qt::TextWordWrap, cells.at(i));
            } else if (i != 1) {
                // Figures always fit their columns.
                m_painter.drawText(cell, align, cells.at(i));
            } else {
                m_painter.drawText(cell, align,
                                   metrics.elidedText(cells.at(i), Qt::ElideRight, cell.width()));
            }
            x += w;
        }
        // The cursor advances in both passes. Only the rule beneath the row is skipped when
        // measuring: black under the header, light grey under candidate rows.
        m_y += height;
        if (m_drawing) {
            m_painter.setPen(QPen(header ? Qt::black : QColor(200, 200, 200), 0.5 * m_dot));
            m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
            m_painter.setPen(Qt::black);
        }
    }

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    const record::Record &m_record;
    double m_width = 0;
    double m_height = 0;
    double m_dot = 1; // device pixels per typographic point
    double m_y = 0;
    int m_page = 1;
    int m_total = 1;
    bool m_drawing = false;
};

} // namespace

void paint(QPagedPaintDevice &device, const record::Record &record, record::Order order,
           const tribunal_file::Particulars &particulars)
{
    std::vector<record::Candidate> candidates = record.candidates;
    record::sort(candidates, order);
    const record::Summary s = record.summary();
    const QString note = record.histogramNote();

    Pages pages(device, record);
    const auto layOut = [&] {
        pages.title(u"ACTA DE LA PRUEBA DE MECANOGRAFÍA"_s, 15, true);
        pages.title(record.title.isEmpty() ? u"(sin título)"_s : record.title, 12, true);
        const QStringList given = particulars.lines();
        for (const QString &line : given) {
            pages.paragraph(line);
        }
        // The test date is printed here only when the particulars give none, because their lines
        // already include it otherwise.
        if (particulars.date.isEmpty()) {
            pages.paragraph(u"Fecha de la prueba: %1"_s.arg(record.date.isEmpty() ? u"(sin fecha)"_s
                                                                                  : record.date));
        }
        pages.paragraph(u"Reglas de calificación (de los ficheros de resultados): %1"_s.arg(
                            record.rules == record::Rules{} ? u"(ninguna)"_s : record.rules.text()),
                        9);
        pages.paragraph(
            u"Candidatos: %1.   Aprobados: %2.   Suspensos: %3.   Pendientes (resultados "
            "distintos para el mismo D.N.I.): %4."_s.arg(s.candidates)
                .arg(s.passed)
                .arg(s.failed)
                .arg(s.undecided),
            10, true);
        if (s.annulled) {
            pages.paragraph(
                u"Sin resultado válido por decisión del tribunal: %1."_s.arg(s.annulled));
        }
        pages.paragraph(u"Pruebas con teclas que ninguna mano escribió (inyectadas por un "
                        "programa o a un ritmo imposible): %1. La nota es la de las reglas; "
                        "cada hallazgo está en el anexo."_s.arg(s.noHand),
                        10, s.noHand > 0);
        if (s.adapted) {
            pages.paragraph(u"Pruebas hechas con una adaptación concedida por el tribunal "
                            "(prórroga, texto mayor, alto contraste): %1; cada una está en el "
                            "anexo."_s.arg(s.adapted),
                            10);
        }
        pages.paragraph(u"Nota final media: %1.   Mediana: %2.   Problemas encontrados: %3."_s.arg(
            record::number(s.mean), record::number(s.median),
            QString::number(record.issues.size())));
        pages.histogram(s, note);
        pages.paragraph(order == record::Order::Dni ? u"Candidatos por D.N.I."_s
                                                    : u"Candidatos por nota final"_s,
                        11, true);
        pages.table(candidates);

        pages.paragraph(u"Anexo: decisiones del tribunal (%1)"_s.arg(record.decisions.size()), 11,
                        true);
        if (record.decisions.empty()) {
            pages.paragraph(u"Ninguna."_s);
        }
        for (const record::Decision &d : record.decisions) {
            pages.paragraph(record::decisionText(d, record.candidates), 8);
        }
        std::vector<const record::Candidate *> adapted;
        for (const record::Candidate &c : record.candidates) {
            if (c.adaptation.any()) {
                adapted.push_back(&c);
            }
        }
        if (!adapted.empty()) {
            pages.paragraph(
                u"Anexo: adaptaciones concedidas por el tribunal (%1)"_s.arg(adapted.size()), 11,
                true);
            for (const record::Candidate *c : adapted) {
                pages.paragraph(u"D.N.I. %1, %2 («%3»): %4."_s.arg(
                                    c->document.dni, c->document.name,
                                    QDir::toNativeSeparators(c->path), record::adaptationText(*c)),
                                8);
            }
        }
        pages.paragraph(u"Anexo: problemas encontrados (%1)"_s.arg(record.issues.size()), 11, true);
        if (record.issues.empty()) {
            pages.paragraph(u"Ninguno."_s);
        }
        for (const record::Issue &issue : record.issues) {
            pages.paragraph(issue.kindText() + u". "_s + issue.message, 8);
        }
        pages.space(12);
        pages.signatures(particulars);
    };
    // The measuring pass must run first: begin(true) copies the page count it reached into m_total
    // for every footer.
    pages.begin(false);
    layOut();
    pages.begin(true);
    layOut();
}

QByteArray pdf(const record::Record &record, record::Order order,
               const tribunal_file::Particulars &particulars)
{
    QByteArray bytes;
    // The inner block destroys the writer before the bytes are returned, so the buffer holds the
    // finished file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        // 300 dpi makes m_dot about 4.17 pixels per point.
        writer.setResolution(300);
        writer.setTitle(u"Acta — %1"_s.arg(record.title));
        writer.setCreator(u"tecleaduras-acta"_s);
        paint(writer, record, order, particulars);
    }
    return bytes;
}

} // namespace record_pages
