// SPDX-License-Identifier: GPL-3.0-or-later
// Pages drawn with QPainter, row by row: a text document would lay out the whole
// table at once, and a record of ten thousand candidates must stay quick.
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

constexpr double kMarginMm = 15;

// Column widths of the table, in parts of the page width; the folder is left out
// on paper, the annex names the files that need it.
constexpr double kWidths[] = {10, 20, 7, 8, 7, 9, 9, 7, 7, 7, 9, 10};

class Pages
{
public:
    Pages(QPagedPaintDevice &device, const record::Record &record)
        : m_device(device), m_painter(&device), m_record(record)
    {
        const QRect page = m_device.pageLayout().paintRectPixels(m_device.logicalDpiX());
        m_width = page.width();
        m_height = page.height();
        m_dot = m_device.logicalDpiX() / 72.0;
        m_painter.setPen(Qt::black);
        footer();
    }

    void title(const QString &text, double points, bool bold)
    {
        setFont(points, bold);
        const QRectF box(0, m_y, m_width, 0);
        const QRectF used = m_painter.boundingRect(box, Qt::TextWordWrap | Qt::AlignHCenter, text);
        room(used.height());
        m_painter.drawText(QRectF(0, m_y, m_width, used.height()),
                           Qt::TextWordWrap | Qt::AlignHCenter, text);
        m_y += used.height() + 4 * m_dot;
    }

    void paragraph(const QString &text, double points = 10, bool bold = false)
    {
        setFont(points, bold);
        // Most paragraphs fit on one line: measuring the width is much cheaper than
        // laying the text out to wrap it.
        const QFontMetricsF metrics(m_painter.font());
        const bool oneLine = metrics.horizontalAdvance(text) < m_width;
        const double height =
            oneLine
                ? metrics.height()
                : m_painter.boundingRect(QRectF(0, 0, m_width, 0), Qt::TextWordWrap, text).height();
        room(height);
        m_painter.drawText(QRectF(0, m_y, m_width, height), oneLine ? 0 : Qt::TextWordWrap, text);
        m_y += height + 3 * m_dot;
    }

    void space(double points) { m_y += points * m_dot; }

    void histogram(const record::Summary &s)
    {
        const double height = 110 * m_dot;
        room(height + 30 * m_dot);
        setFont(8, false);
        const double line = QFontMetricsF(m_painter.font()).height();
        const int most = std::max(1, *std::max_element(s.histogram.begin(), s.histogram.end()));
        const double slot = m_width / 10.0;
        const double base = m_y + height;
        for (int i = 0; i < 10; ++i) {
            const double bar = (height - 2 * line) * s.histogram[std::size_t(i)] / most;
            const QRectF rect(i * slot + slot * 0.15, base - bar, slot * 0.7, bar);
            m_painter.fillRect(rect, QColor(90, 120, 170));
            m_painter.drawText(QRectF(i * slot, base - bar - line, slot, line), Qt::AlignCenter,
                               QString::number(s.histogram[std::size_t(i)]));
            m_painter.drawText(QRectF(i * slot, base + 2 * m_dot, slot, line), Qt::AlignCenter,
                               i == 9 ? u"9–10"_s : u"%1–%2"_s.arg(i).arg(i + 1));
        }
        m_painter.drawLine(QPointF(0, base), QPointF(m_width, base));
        m_y = base + line + 6 * m_dot;
        paragraph(u"Número de candidatos por nota final (de punto en punto)."_s, 8);
    }

    void table(const std::vector<record::Candidate> &candidates)
    {
        QStringList heads = record::headers();
        heads.removeLast();
        heads[5] = u"Tec. exactas/min"_s;
        heads[7] = u"Nota veloc."_s;
        heads[8] = u"Nota exact."_s;
        heads[11] = u"Diario"_s;
        setFont(7, false);
        const double line = QFontMetricsF(m_painter.font()).height() * 1.25;
        const auto header = [&] {
            setFont(7, true);
            drawRow(heads, line * 3, true);
            setFont(7, false);
        };
        room(line * 3);
        header();
        const QFontMetricsF metrics(m_painter.font());
        for (const record::Candidate &c : candidates) {
            QStringList cells = record::row(c);
            cells.removeLast();
            // A name is never cut on the record to sign: a long one takes more lines.
            const double nameWidth = columnWidth(1) - 3 * m_dot;
            int lines = 1;
            if (metrics.horizontalAdvance(cells.at(1)) >= nameWidth) {
                const QRectF wrapped = m_painter.boundingRect(QRectF(0, 0, nameWidth, 0),
                                                              Qt::TextWordWrap, cells.at(1));
                lines = int(std::ceil(wrapped.height() / metrics.height() - 0.01));
            }
            const double height = line * std::max(1, lines);
            if (m_y + height > m_height - footerHeight()) {
                newPage();
                header();
            }
            drawRow(cells, height, false);
        }
        m_y += 6 * m_dot;
    }

    void signatures()
    {
        setFont(10, false);
        const double line = QFontMetricsF(m_painter.font()).height();
        room(line * 10);
        paragraph(u"En ____________________, a ____ de ______________ de ________."_s);
        space(10);
        const QStringList who = {u"El/La Presidente/a"_s, u"El/La Secretario/a"_s, u"Vocal"_s};
        const double slot = m_width / who.size();
        for (int i = 0; i < who.size(); ++i) {
            const double left = i * slot + 8 * m_dot;
            m_painter.drawText(QRectF(left, m_y, slot - 16 * m_dot, line), Qt::AlignCenter,
                               who.at(i));
            m_painter.drawLine(QPointF(left, m_y + line * 5),
                               QPointF(left + slot - 16 * m_dot, m_y + line * 5));
            m_painter.drawText(QRectF(left, m_y + line * 5.2, slot - 16 * m_dot, line),
                               Qt::AlignCenter, u"Fdo.:"_s);
        }
        m_y += line * 7;
    }

    void newPage()
    {
        m_device.newPage();
        ++m_page;
        m_y = 0;
        footer();
    }

private:
    void setFont(double points, bool bold)
    {
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(points);
        font.setBold(bold);
        // Without shaping there are no ligatures, so a search in the PDF finds "fi".
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_painter.setFont(font);
    }
    double footerHeight() const { return 16 * m_dot; }
    void room(double height)
    {
        if (m_y > 0 && m_y + height > m_height - footerHeight()) {
            newPage();
        }
    }
    void footer()
    {
        const QFont kept = m_painter.font();
        setFont(7, false);
        m_painter.drawText(QRectF(0, m_height - 10 * m_dot, m_width, 10 * m_dot),
                           Qt::AlignRight | Qt::AlignBottom,
                           u"%1 — página %2"_s.arg(m_record.title).arg(m_page));
        m_painter.setFont(kept);
    }
    double columnWidth(qsizetype column) const
    {
        double total = 0;
        for (const double w : kWidths) {
            total += w;
        }
        return m_width * kWidths[column] / total;
    }
    void drawRow(const QStringList &cells, double height, bool header)
    {
        const QFontMetricsF metrics(m_painter.font());
        double x = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double w = columnWidth(i);
            const QRectF cell(x + 1.5 * m_dot, m_y, w - 3 * m_dot, height);
            const int align = (i < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            if (header || i == 1) {
                m_painter.drawText(cell, align | Qt::TextWordWrap, cells.at(i));
            } else if (i >= 2) {
                // Figures and short words always fit their columns.
                m_painter.drawText(cell, align, cells.at(i));
            } else {
                m_painter.drawText(cell, align,
                                   metrics.elidedText(cells.at(i), Qt::ElideRight, cell.width()));
            }
            x += w;
        }
        m_y += height;
        m_painter.setPen(QPen(header ? Qt::black : QColor(200, 200, 200), 0.5 * m_dot));
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        m_painter.setPen(Qt::black);
    }

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    const record::Record &m_record;
    double m_width = 0;
    double m_height = 0;
    double m_dot = 1; // device pixels per typographic point
    double m_y = 0;
    int m_page = 1;
};

} // namespace

void paint(QPagedPaintDevice &device, const record::Record &record, record::Order order)
{
    std::vector<record::Candidate> candidates = record.candidates;
    record::sort(candidates, order);
    const record::Summary s = record.summary();

    Pages pages(device, record);
    pages.title(u"ACTA DE LA PRUEBA DE MECANOGRAFÍA"_s, 15, true);
    pages.title(record.title.isEmpty() ? u"(sin título)"_s : record.title, 12, true);
    pages.paragraph(
        u"Fecha de la prueba: %1"_s.arg(record.date.isEmpty() ? u"(sin fecha)"_s : record.date));
    pages.paragraph(
        u"Candidatos: %1.   Aprobados: %2.   Suspensos: %3.   Pendientes (resultados distintos "
        "para el mismo D.N.I.): %4."_s.arg(s.candidates)
            .arg(s.passed)
            .arg(s.failed)
            .arg(s.undecided),
        10, true);
    pages.paragraph(u"Nota final media: %1.   Mediana: %2.   Problemas encontrados: %3."_s.arg(
        record::number(s.mean), record::number(s.median), QString::number(record.issues.size())));
    pages.histogram(s);
    pages.paragraph(order == record::Order::Dni ? u"Candidatos por D.N.I."_s
                                                : u"Candidatos por nota final"_s,
                    11, true);
    pages.table(candidates);

    pages.paragraph(u"Anexo: problemas encontrados (%1)"_s.arg(record.issues.size()), 11, true);
    if (record.issues.empty()) {
        pages.paragraph(u"Ninguno."_s);
    }
    for (const record::Issue &issue : record.issues) {
        pages.paragraph(issue.kindText() + u". "_s + issue.message, 8);
    }
    pages.space(12);
    pages.signatures();
}

QByteArray pdf(const record::Record &record, record::Order order)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        writer.setTitle(u"Acta — %1"_s.arg(record.title));
        writer.setCreator(u"tecleaduras-acta"_s);
        paint(writer, record, order);
    }
    return bytes;
}

} // namespace record_pages
