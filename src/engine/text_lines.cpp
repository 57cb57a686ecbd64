// SPDX-License-Identifier: GPL-3.0-or-later
// Display-line helpers over QPlainTextEdit's layout. Its document layout keeps a
// line count per block once the block is laid out, which makes finding a line by
// number or the line of a position a logarithmic lookup.
#include "engine/text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace Utiles {

void asegurarMaquetacion(QPlainTextEdit *caja)
{
    QTextDocument *doc = caja->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() == 0) {
            layout->blockBoundingRect(b); // lays the block out and records its line count
        }
    }
}

int NumeroLineas(QPlainTextEdit *caja)
{
    asegurarMaquetacion(caja);
    const QTextBlock last = caja->document()->lastBlock();
    return last.firstLineNumber() + last.lineCount();
}

namespace {

// The block holding display line `linea` (from 0) and the line's index in it.
QTextBlock bloqueDeLinea(QPlainTextEdit *caja, int linea, int *enBloque)
{
    if (linea < 0) {
        return {};
    }
    asegurarMaquetacion(caja);
    const QTextBlock b = caja->document()->findBlockByLineNumber(linea);
    if (!b.isValid() || linea - b.firstLineNumber() >= b.layout()->lineCount()) {
        return {};
    }
    *enBloque = linea - b.firstLineNumber();
    return b;
}

} // namespace

QString LeerLinea(QPlainTextEdit *caja, int numLinea)
{
    int enBloque = 0;
    const QTextBlock b = bloqueDeLinea(caja, numLinea - 1, &enBloque);
    if (!b.isValid()) {
        return {};
    }
    const QTextLine line = b.layout()->lineAt(enBloque);
    return b.text().mid(line.textStart(), line.textLength());
}

int inicioLineaDocumento(QPlainTextEdit *caja, int linea)
{
    int enBloque = 0;
    const QTextBlock b = bloqueDeLinea(caja, linea, &enBloque);
    if (!b.isValid()) {
        return -1;
    }
    return b.position() + b.layout()->lineAt(enBloque).textStart();
}

int InicioLinea(QPlainTextEdit *control, int numLinea)
{
    const int pos = inicioLineaDocumento(control, numLinea - 1);
    if (pos < 0) {
        return -1;
    }
    // Every paragraph break before the line is one character in the document and two
    // (CR LF) in the program's positions.
    return pos + control->document()->findBlock(pos).blockNumber();
}

int lineaDePosicionDocumento(QPlainTextEdit *caja, int pos)
{
    asegurarMaquetacion(caja);
    const QTextBlock b = caja->document()->findBlock(pos);
    if (!b.isValid()) {
        return 0;
    }
    const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

} // namespace Utiles
