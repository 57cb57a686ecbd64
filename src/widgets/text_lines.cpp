// SPDX-License-Identifier: GPL-3.0-or-later
// Display-line helpers over QPlainTextEdit's layout. Its document layout keeps a
// line count per block once the block is laid out, which makes finding a line by
// number or the line of a position a logarithmic lookup.
#include "widgets/text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace text_lines {

namespace {

// Whether every block of a document has been laid out since the document last
// changed or its layout cleared blocks (a new width or font clears them all and
// emits update(); an edit clears the blocks it touched and emits update() or
// updateBlock()), so that the look-ups of every key do not walk all the blocks.
class EstadoMaquetacion : public QObject
{
public:
    static constexpr const char *kNombre = "estadoMaquetacion";

    explicit EstadoMaquetacion(QTextDocument *doc) : QObject(doc)
    {
        setObjectName(QLatin1String(kNombre));
        connect(doc, &QTextDocument::contentsChange, this, [this] { completa = false; });
        connect(doc, &QTextDocument::documentLayoutChanged, this, [this, doc] {
            completa = false;
            seguir(doc->documentLayout());
        });
        seguir(doc->documentLayout());
    }

    bool completa = false;

private:
    void seguir(QAbstractTextDocumentLayout *layout)
    {
        connect(layout, &QAbstractTextDocumentLayout::update, this, [this] { completa = false; });
        connect(layout, &QAbstractTextDocumentLayout::updateBlock, this,
                [this] { completa = false; });
    }
};

EstadoMaquetacion *estadoDe(QTextDocument *doc)
{
    // Found by name: the class has no meta-object of its own to be told apart by.
    auto *estado = doc->findChild<QObject *>(QLatin1String(EstadoMaquetacion::kNombre),
                                             Qt::FindDirectChildrenOnly);
    return estado ? static_cast<EstadoMaquetacion *>(estado) : new EstadoMaquetacion(doc);
}

} // namespace

void ensureLayout(QPlainTextEdit *caja)
{
    QTextDocument *doc = caja->document();
    EstadoMaquetacion *estado = estadoDe(doc);
    if (estado->completa) {
        return;
    }
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() == 0) {
            layout->blockBoundingRect(b); // lays the block out and records its line count
        }
    }
    estado->completa = true;
}

int lineCount(QPlainTextEdit *caja)
{
    ensureLayout(caja);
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
    ensureLayout(caja);
    const QTextBlock b = caja->document()->findBlockByLineNumber(linea);
    if (!b.isValid() || linea - b.firstLineNumber() >= b.layout()->lineCount()) {
        return {};
    }
    *enBloque = linea - b.firstLineNumber();
    return b;
}

} // namespace

QString lineText(QPlainTextEdit *caja, int numLinea)
{
    int enBloque = 0;
    const QTextBlock b = bloqueDeLinea(caja, numLinea - 1, &enBloque);
    if (!b.isValid()) {
        return {};
    }
    const QTextLine line = b.layout()->lineAt(enBloque);
    return b.text().mid(line.textStart(), line.textLength());
}

int documentLineStart(QPlainTextEdit *caja, int linea)
{
    int enBloque = 0;
    const QTextBlock b = bloqueDeLinea(caja, linea, &enBloque);
    if (!b.isValid()) {
        return -1;
    }
    return b.position() + b.layout()->lineAt(enBloque).textStart();
}

int lineStart(QPlainTextEdit *control, int numLinea)
{
    const int pos = documentLineStart(control, numLinea - 1);
    if (pos < 0) {
        return -1;
    }
    // Every paragraph break before the line is one character in the document and two
    // (CR LF) in the program's positions.
    return pos + control->document()->findBlock(pos).blockNumber();
}

int lineOfDocumentPosition(QPlainTextEdit *caja, int pos)
{
    ensureLayout(caja);
    const QTextBlock b = caja->document()->findBlock(pos);
    if (!b.isValid()) {
        return 0;
    }
    const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

} // namespace text_lines
