// SPDX-License-Identifier: GPL-3.0-or-later
// How long the reference view takes to show an exam text of 100 KB, 1 MB and 10 MB,
// the figures behind the size limit of exam text files. For each size and two
// shapes (paragraphs of about 700 characters, or one single paragraph) it prints
// the milliseconds to decode the file's bytes, to set the view's text, to lay out
// and paint the first screen, and to read the text back for saving.
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "core/ansi_codec.h"
#include "widgets/reference_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// Spanish prose with accented letters, as exam texts are.
QByteArray sampleBytes(qsizetype size, bool paragraphs)
{
    const QByteArray sentence = ansi_codec::encode(
        QStringLiteral("La Administración pública sirve con objetividad los "
                       "intereses generales y actúa de acuerdo con los principios "
                       "de eficacia, jerarquía, descentralización y coordinación. "));
    QByteArray out;
    out.reserve(size + sentence.size() + 2);
    qsizetype sinceBreak = 0;
    while (out.size() < size) {
        out += sentence;
        sinceBreak += sentence.size();
        if (paragraphs && sinceBreak >= 700) {
            out += "\r\n";
            sinceBreak = 0;
        }
    }
    out.truncate(size);
    return out;
}

double millis(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);

    ReferenceView view;
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(14.25);
    view.setFont(font);
    view.resize(800, 400);
    view.show();
    QApplication::processEvents();

    out << "size      shape         decode ms  setPlainText ms  first paint ms  read back ms\n";
    const struct
    {
        qsizetype bytes;
        const char *label;
    } sizes[] = {{100 * 1024, "100 KB"}, {1024 * 1024, "1 MB"}, {10 * 1024 * 1024, "10 MB"}};
    for (const auto &size : sizes) {
        for (const bool paragraphs : {true, false}) {
            const QByteArray bytes = sampleBytes(size.bytes, paragraphs);
            QElapsedTimer t;

            t.start();
            const QString text = ansi_codec::withCrLf(ansi_codec::decode(bytes));
            const double decodeMs = millis(t);

            view.setPlainText(QString());
            QApplication::processEvents();

            t.start();
            view.setPlainText(text);
            const double setMs = millis(t);

            t.start();
            view.repaint();
            QApplication::processEvents();
            const double paintMs = millis(t);

            t.start();
            const QString back = ansi_codec::withCrLf(view.document()->toRawText());
            const double backMs = millis(t);
            if (back != text) {
                out << "read back differs\n";
                return 1;
            }

            out << qSetFieldWidth(10) << Qt::left << size.label << qSetFieldWidth(14)
                << (paragraphs ? "paragraphs" : "one paragraph") << qSetFieldWidth(11) << Qt::right
                << QString::number(decodeMs, 'f', 1) << qSetFieldWidth(17)
                << QString::number(setMs, 'f', 1) << qSetFieldWidth(16)
                << QString::number(paintMs, 'f', 1) << qSetFieldWidth(14)
                << QString::number(backMs, 'f', 1) << qSetFieldWidth(0) << "\n";
            out.flush();
        }
    }
    return 0;
}
