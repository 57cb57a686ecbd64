// SPDX-License-Identifier: GPL-3.0-or-later
// Append-only typing box. Every event that could change its text is taken over
// here and handed to the window's handlers or dropped.
#include "widgets/typing_box.h"

#include "core/ansi_codec.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QtMath>

TypingBox::TypingBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

int TypingBox::keyCodeOf(const QKeyEvent &event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Super_L:
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    default:
        break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return 112 + (key - Qt::Key_F1);
    }
    // Punctuation and everything else: a code none of the filters looks at.
    return 255;
}

int TypingBox::shiftMaskOf(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= 4;
    }
    return mask;
}

int TypingBox::characterCodeOf(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return 13;
    }
    // Delete types no character on the exam systems, whatever the platform's text says.
    if (event.key() == Qt::Key_Delete) {
        return kNoCharacter;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return kNoCharacter;
    }
    if (text.size() == 1) {
        const int code = ansi_codec::codeOf(text.at(0));
        return code < 0 ? kNoCode : code;
    }
    return kNoCode;
}

void TypingBox::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    int keyCode = keyCodeOf(*event);
    if (onKeyDown) {
        onKeyDown(keyCode, shiftMaskOf(event->modifiers()));
    }
    if (!isEnabled()) {
        return; // the key-down ended the test: the key comes too late to be judged
    }
    // The session judges the key with the modifiers held (Ctrl alone or Alt alone
    // types nothing; the control character it gives is a wrong key).
    const int code = characterCodeOf(*event);
    setHeld(event->modifiers());
    if (code != kNoCharacter) {
        evaluar(code);
    }
    // Whatever the key was, the caret stays at the end of the text.
    caretAlFinal();
}

void TypingBox::setHeld(Qt::KeyboardModifiers modifiers)
{
    const bool altGr = modifiers & Qt::GroupSwitchModifier;
    m_ctrlHeld = altGr || (modifiers & Qt::ControlModifier);
    m_altHeld = altGr || (modifiers & Qt::AltModifier);
}

void TypingBox::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void TypingBox::inputMethodEvent(QInputMethodEvent *event)
{
    // A dead key followed by a letter arrives as a commit of the composed letter:
    // it is a key press like any other. Anything longer would insert text that was
    // not typed key by key, and pre-edit text is never shown in the box.
    event->accept();
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        return;
    }
    int keyCode = 0;
    if (onKeyDown) {
        onKeyDown(keyCode, 0);
    }
    if (!isEnabled()) {
        return;
    }
    if (commit.size() == 1) {
        const int code = ansi_codec::codeOf(commit.at(0));
        setHeld({});
        evaluar(code < 0 ? kNoCode : code);
    }
    caretAlFinal();
}

void TypingBox::evaluar(int keyAscii)
{
    int code = keyAscii;
    if (onKeyPress) {
        onKeyPress(code);
    }
    if (code != 0 && code != kNoCode) {
        appendAccepted(code);
    }
}

namespace {

// User state of a block that continues the paragraph of the block before it; a
// block that starts a paragraph keeps QTextBlock's default.
constexpr int kContinuacion = 1;
constexpr int kParrafo = -1;

// The last block of a paragraph is cut once it holds kLineasMax display lines. The
// last kLineasVivas lines stay in the block that grows: only the last line or two
// can still wrap differently as characters are appended, the lines above them
// are final.
constexpr int kLineasMax = 12;
constexpr int kLineasVivas = 4;
constexpr int kLineasPorTrozo = kLineasMax - kLineasVivas;

// Lays the block out, if it is not, and returns its layout.
QTextLayout *maquetado(const QTextBlock &bloque)
{
    bloque.document()->documentLayout()->blockBoundingRect(bloque);
    return bloque.layout();
}

// Where each display line of a laid-out block starts; a block holds at most
// kLineasMax lines and a few more while it waits to be cut.
using IniciosDeLinea = QVarLengthArray<int, 2 * kLineasMax>;
IniciosDeLinea iniciosDeLinea(const QTextBlock &bloque)
{
    const QTextLayout *layout = maquetado(bloque);
    IniciosDeLinea inicios;
    for (int i = 0; i < layout->lineCount(); ++i) {
        inicios.append(layout->lineAt(i).textStart());
    }
    return inicios;
}

} // namespace

void TypingBox::appendAccepted(int keyAscii)
{
    QTextDocument *doc = document();
    if (doc->isEmpty()) {
        m_sinCortes = false;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    if (keyAscii == 13) {
        const int estado = cursor.block().userState();
        cursor.insertBlock();
        cursor.block().previous().setUserState(estado);
        cursor.block().setUserState(kParrafo);
        guardarSoloUltimo(cursor.block().previous());
    } else {
        anadirAlFinal(cursor, QString(ansi_codec::charOf(keyAscii)));
        cortarSiLargo();
    }
    caretAlFinal();
}

// A block's layout drops its shaped glyphs after every layout and paint unless it
// keeps them: the last block, laid out for each key, would be shaped again for the
// paint and again for the caret. Only the last block keeps them, from `desde` on
// the blocks before it let them go.
void TypingBox::guardarSoloUltimo(QTextBlock desde)
{
    const QTextBlock ultimo = document()->lastBlock();
    for (; desde.isValid(); desde = desde.next()) {
        desde.layout()->setCacheEnabled(desde == ultimo);
    }
}

// The document's layout asks for the whole block to be repainted when a character
// goes into it: up to a dozen lines, the whole box, for every key. Its requests are
// held back here; when every line of the block still starts where it started, the
// character only lengthened the last line and that line alone is repainted.
// Otherwise (a word wrapped to a new line, a break moved) the whole box is, as
// the layout would have asked.
void TypingBox::anadirAlFinal(QTextCursor &cursor, const QString &texto)
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QTextBlock bloque = cursor.block();
    bloque.layout()->setCacheEnabled(true);
    const IniciosDeLinea antes = iniciosDeLinea(bloque);
    const QSizeF tamano = layout->documentSize();
    {
        const QSignalBlocker callado(layout);
        cursor.insertText(texto);
    }
    // The size, held back with the rest, sets the scroll bars.
    if (layout->documentSize() != tamano) {
        emit layout->documentSizeChanged(layout->documentSize());
    }
    if (antes.isEmpty() || iniciosDeLinea(bloque) != antes) {
        viewport()->update();
        return;
    }
    const QRectF linea =
        bloque.layout()
            ->lineAt(antes.size() - 1)
            .rect()
            .translated(blockBoundingGeometry(bloque).translated(contentOffset()).topLeft());
    viewport()->update(
        QRect(0, qFloor(linea.top()) - 1, viewport()->width(), qCeil(linea.height()) + 2));
}

QString TypingBox::textoEscrito() const
{
    const QTextDocument *doc = document();
    QString m_referenceView;
    m_referenceView.reserve(doc->characterCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && b.userState() != kContinuacion) {
            m_referenceView += QChar::ParagraphSeparator;
        }
        m_referenceView += b.text();
    }
    return m_referenceView;
}

void TypingBox::cortarSiLargo()
{
    if (m_sinCortes) {
        return;
    }
    const QTextBlock ultimo = document()->lastBlock();
    const int lineas = maquetado(ultimo)->lineCount();
    if (lineas >= kLineasMax) {
        cortar(ultimo, {lineas - kLineasVivas});
    }
}

// Cuts `bloque` before each of the given display lines (ascending), then checks that
// every piece on its own wraps exactly as the lines did in one block. If one does
// not (a width too small for one character, say), the cuts are undone and the box
// makes no more of them until it is emptied.
void TypingBox::cortar(const QTextBlock &bloque, const QList<int> &lineasDeCorte)
{
    QTextLayout *layout = bloque.layout();
    const int total = layout->lineCount();
    QList<int> inicios; // where every line of the block starts
    for (int i = 0; i < total; ++i) {
        inicios.append(layout->lineAt(i).textStart());
    }
    const int base = bloque.position();
    const int estado = bloque.userState();
    QList<int> cortes;
    for (const int linea : lineasDeCorte) {
        if (linea > 0 && linea < total) {
            cortes.append(linea);
        }
    }
    if (cortes.isEmpty()) {
        return;
    }
    QTextDocument *doc = document();
    // From the last cut back, so that the positions of the earlier ones hold.
    for (auto it = cortes.crbegin(); it != cortes.crend(); ++it) {
        QTextCursor c(doc);
        c.setPosition(base + inicios.at(*it));
        c.insertBlock();
        c.block().setUserState(kContinuacion);
    }
    QTextBlock trozo = doc->findBlock(base);
    trozo.setUserState(estado);
    bool iguales = true;
    for (int k = 0; k <= cortes.size() && iguales; ++k, trozo = trozo.next()) {
        const int desde = k == 0 ? 0 : cortes.at(k - 1);
        const int hasta = k == cortes.size() ? total : cortes.at(k);
        const QTextLayout *l = maquetado(trozo);
        iguales = l->lineCount() == hasta - desde;
        for (int i = 0; iguales && i < hasta - desde; ++i) {
            iguales = l->lineAt(i).textStart() == inicios.at(desde + i) - inicios.at(desde);
        }
    }
    if (!iguales) {
        for (int k = int(cortes.size()) - 1; k >= 0; --k) {
            QTextCursor c(doc);
            c.setPosition(base + inicios.at(cortes.at(k)) + k);
            c.deleteChar();
        }
        doc->findBlock(base).setUserState(estado);
        m_sinCortes = true;
        guardarSoloUltimo(doc->findBlock(base));
        return;
    }
    m_anchoCortes = viewport()->width();
    guardarSoloUltimo(doc->findBlock(base));
}

TypingBox::LineaSuperior TypingBox::lineaSuperior() const
{
    QTextBlock b = firstVisibleBlock();
    if (!b.isValid()) {
        return {};
    }
    const int linea = verticalScrollBar()->value();
    while (b.userState() == kContinuacion && b.previous().isValid()) {
        b = b.previous();
    }
    return {b.position(), linea - b.firstLineNumber()};
}

// Joins the pieces of every paragraph and cuts them again at the wraps of the
// current width and font. The view then shows from the same line of the same
// paragraph as before, which is what it does with the paragraph in one block.
void TypingBox::rehacerCortes(const LineaSuperior &arriba)
{
    QTextDocument *doc = document();
    QList<int> separadores;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.userState() == kContinuacion) {
            separadores.append(b.position() - 1);
        }
    }
    m_anchoCortes = -1;
    if (separadores.isEmpty()) {
        return;
    }
    QTextCursor parrafoSuperior(doc); // follows the paragraph through the edits below
    parrafoSuperior.setPosition(std::clamp(arriba.parrafo, 0, doc->characterCount() - 1));
    for (auto it = separadores.crbegin(); it != separadores.crend(); ++it) {
        QTextCursor c(doc);
        c.setPosition(*it);
        c.deleteChar();
    }
    QList<QTextBlock> largos;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        b.setUserState(kParrafo);
        if (maquetado(b)->lineCount() >= kLineasMax) {
            largos.append(b);
        }
    }
    // From the last block back: cutting a block leaves the blocks before it as they are.
    for (auto it = largos.crbegin(); it != largos.crend() && !m_sinCortes; ++it) {
        const int total = it->layout()->lineCount();
        QList<int> lineas;
        for (int l = kLineasPorTrozo; l <= total - kLineasVivas; l += kLineasPorTrozo) {
            lineas.append(l);
        }
        cortar(*it, lineas);
    }
    guardarSoloUltimo(doc->begin());
    if (arriba.parrafo >= 0) {
        const QTextBlock parrafo = doc->findBlock(parrafoSuperior.position());
        verticalScrollBar()->setValue(parrafo.firstLineNumber() + arriba.lineaEnParrafo);
    }
}

void TypingBox::resizeEvent(QResizeEvent *event)
{
    if (m_anchoCortes < 0) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    const LineaSuperior arriba = lineaSuperior();
    QPlainTextEdit::resizeEvent(event);
    if (viewport()->width() != m_anchoCortes) {
        rehacerCortes(arriba);
    }
}

void TypingBox::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::FontChange || m_anchoCortes < 0) {
        QPlainTextEdit::changeEvent(event);
        return;
    }
    const LineaSuperior arriba = lineaSuperior();
    QPlainTextEdit::changeEvent(event);
    rehacerCortes(arriba);
}

void TypingBox::caretAlFinal()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !cursor.atEnd()) {
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
    }
    ensureCursorVisible();
}

bool TypingBox::canInsertFromMimeData(const QMimeData *) const
{
    return false;
}

void TypingBox::insertFromMimeData(const QMimeData *) {}

QMimeData *TypingBox::createMimeDataFromSelection() const
{
    return new QMimeData;
}

void TypingBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (onMouseDown) {
        onMouseDown(event->button(), event->globalPosition().toPoint());
    }
}

void TypingBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Not handed to the base class: a middle-button release would paste the selection.
    event->accept();
    if (onMouseUp) {
        onMouseUp(event->button());
    }
}

void TypingBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TypingBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TypingBox::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void TypingBox::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void TypingBox::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void TypingBox::dropEvent(QDropEvent *event)
{
    event->ignore();
}
