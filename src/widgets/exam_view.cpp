// SPDX-License-Identifier: GPL-3.0-or-later
// The view of a test: the typed part marked, the look of a wrong key, the figures.
#include "widgets/exam_view.h"

#include "core/ansi_codec.h"
#include "widgets/accessible.h"
#include "widgets/framed_figures_style.h"
#include "widgets/label_holder.h"
#include "widgets/reference_view.h"
#include "widgets/status_line.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <variant>

namespace {

// The exam's paper, and the high-contrast scheme a tribunal may grant: in both, the
// typed part is underlined and a wrong key says so in words, so that neither needs
// the colours to be told apart.
const ExamView::Scheme kPaper{QColor(255, 255, 255), QColor(255, 192, 192), QColor(0, 0, 0),
                              QColor(0, 0, 255),     QColor(0, 0, 0),       QColor(231, 3, 0)};
const ExamView::Scheme kHighContrast{QColor(0, 0, 0),       QColor(120, 0, 0),
                                     QColor(255, 255, 255), QColor(255, 255, 0),
                                     QColor(255, 255, 255), QColor(255, 255, 0)};

QLineEdit *figureBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setReadOnly(true);
    // Reached by Tab, to be read out, but never by a click: in a training test the
    // figures are shown, and a click on one would take the keys from the typing box
    // to a box that types nothing. A test's Tab is a key of the test.
    box->setFocusPolicy(Qt::TabFocus);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(90);
    return box;
}

QLabel *figureLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1StringView(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    return label;
}

// A box repaints on every setText, even with the text it already shows; the
// counters are set on every tick of a training test and mostly keep their text.
void setTextIfChanged(QLineEdit *box, const QString &text)
{
    if (box->text() != text) {
        box->setText(text);
    }
}

} // namespace

ExamView::ExamView(QWidget *parent) : QObject(parent)
{
    m_reference = new ReferenceView(parent);
    m_reference->setObjectName(QStringLiteral("referenceView"));
    m_typing = new TypingBox(parent);
    m_typing->setObjectName(QStringLiteral("typingBox"));
    m_statusLine = new StatusLine(parent);
    m_status = m_statusLine->label();
    m_scheme = kPaper;
    buildFigures(parent);
    using accessible::describe;
    describe(m_reference, QStringLiteral("Texto del examen"),
             QStringLiteral("El texto que hay que copiar; lo ya escrito va subrayado"));
    describe(m_typing, QStringLiteral("Texto escrito"),
             QStringLiteral("Escriba aquí el texto del examen; una tecla equivocada no se "
                            "escribe y suena un aviso"));
    describe(m_status, QStringLiteral("Estado de la prueba"),
             QStringLiteral("Avisos de la prueba, como «¡¡¡ ERROR !!!» tras una tecla "
                            "equivocada"));
    describe(m_figures, QStringLiteral("Resultados"),
             QStringLiteral("Aciertos, errores, tiempo y notas de la prueba"));
    const std::pair<QWidget *, const char16_t *> figures[] = {
        {m_hits, u"Aciertos"},
        {m_errors, u"Errores"},
        {m_hitsPerMinute, u"Aciertos por minuto"},
        {m_minutes, u"Minutos transcurridos"},
        {m_seconds, u"Segundos transcurridos"},
        {m_timeLeft, u"Tiempo que queda"},
        {m_exactRate, u"Tecleaduras exactas por minuto"},
        {m_speedGrade, u"Nota de velocidad"},
        {m_accuracyPercent, u"Porcentaje de exactitud"},
        {m_accuracyGrade, u"Nota de exactitud"},
        {m_finalGrade, u"Nota total"},
    };
    for (const auto &[widget, name] : figures) {
        describe(widget, QString::fromUtf16(name), QStringLiteral("Resultado de la prueba"));
    }
}

ExamView::~ExamView()
{
    follow(nullptr, false);
}

void ExamView::buildFigures(QWidget *parent)
{
    m_figures = new QGroupBox(parent);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_hits = figureBox("hits", m_figures);
    m_errors = figureBox("errors", m_figures);
    m_hitsPerMinute = figureBox("hitsPerMinute", m_figures);
    m_minutes = figureBox("minutes", m_figures);
    m_seconds = figureBox("seconds", m_figures);
    m_minutes->setMaximumWidth(48);
    m_seconds->setMaximumWidth(48);
    m_exactRate = figureLabel("exactRate", m_figures);
    m_speedGrade = figureLabel("speedGrade", m_figures);
    m_accuracyPercent = figureLabel("accuracy", m_figures);
    m_accuracyGrade = figureLabel("accuracyGrade", m_figures);
    m_finalGrade = figureLabel("finalGrade", m_figures);
    QFont bold = m_finalGrade->font();
    bold.setBold(true);
    m_finalGrade->setFont(bold);

    auto *time = new QHBoxLayout;
    time->addWidget(m_minutes);
    auto *minutesUnit = new QLabel(QStringLiteral("min."), m_figures);
    minutesUnit->setObjectName(QStringLiteral("minutesUnit"));
    time->addWidget(minutesUnit);
    time->addWidget(m_seconds);
    auto *secondsUnit = new QLabel(QStringLiteral("seg."), m_figures);
    secondsUnit->setObjectName(QStringLiteral("secondsUnit"));
    time->addWidget(secondsUnit);
    m_timeLeft = new QLabel(m_figures);
    m_timeLeft->setObjectName(QStringLiteral("timeLeft"));
    // The two figures a training test's tick changes that are labels: held, so that
    // a tick does not lay the window out again.
    m_timeLeftRoom = new LabelHolder(m_timeLeft, m_figures);
    m_timeLeftRoom->setVisible(false);
    auto *exactRateRoom = new LabelHolder(m_exactRate, m_figures);
    time->addSpacing(10);
    time->addWidget(m_timeLeftRoom);
    time->addStretch();
    auto *grid = new QGridLayout(m_figures);
    grid->setVerticalSpacing(3);
    const std::pair<QString, QWidget *> rows[] = {
        {QStringLiteral(" Aciertos "), m_hits},
        {QStringLiteral(" Errores "), m_errors},
        {QStringLiteral(" Aciertos/Min. "), m_hitsPerMinute},
        {QStringLiteral(" Tiempo "), nullptr},
        {QStringLiteral(" Teclead. exactas/Min. "), exactRateRoom},
        {QStringLiteral(" Nota Velocidad"), m_speedGrade},
        {QStringLiteral(" % Exactitud"), m_accuracyPercent},
        {QStringLiteral(" Nota Exactitud"), m_accuracyGrade},
        {QStringLiteral(" Nota Total"), m_finalGrade},
    };
    for (int row = 0; row < int(std::size(rows)); ++row) {
        const QWidget *figure = rows[row].second;
        if (const auto *held = qobject_cast<const LabelHolder *>(figure)) {
            figure = held->label();
        }
        auto *caption = new QLabel(rows[row].first, m_figures);
        caption->setObjectName((figure ? figure->objectName() : QStringLiteral("time")) +
                               QStringLiteral("Caption"));
        grid->addWidget(caption, row, 0);
        if (rows[row].second) {
            grid->addWidget(rows[row].second, row, 1, 1, 3);
        } else {
            grid->addLayout(time, row, 1, 1, 3);
        }
        if (rows[row].second == m_finalGrade) {
            caption->setFont(bold);
        }
    }
    auto *style = new FramedFiguresStyle;
    style->setParent(m_figures);
    m_figures->setStyle(style);
    for (QWidget *figure : m_figures->findChildren<QWidget *>()) {
        figure->setStyle(style);
    }
}

void ExamView::follow(ExamSession *session, bool takesKeys)
{
    if (m_session) {
        m_session->removeListener(this);
    }
    m_session = session;
    m_takesKeys = session && takesKeys;
    m_typing->setJudge(m_takesKeys ? session : nullptr);
    if (m_session) {
        m_session->addListener(this);
    }
}

void ExamView::onEvent(const SessionEvent &event)
{
    show(event);
}

void ExamView::show(const SessionEvent &event)
{
    if (const auto *key = std::get_if<KeyJudgedEvent>(&event)) {
        if (!key->accepted) {
            setStatusColor(true);
            m_status->setText(QStringLiteral("¡¡¡ ERROR !!!"));
            m_reference->setBackground(m_scheme.errorBackground);
            if (onWrongKey) {
                onWrongKey();
            }
            return;
        }
        if (key->code == keystroke::kEnter) {
            m_typing->appendTyped(u"\r\n");
        } else {
            const QChar typed = ansi_codec::charOf(key->code);
            m_typing->appendTyped(QStringView(&typed, 1));
        }
        ++m_markPosition;
        m_reference->setBackground(m_scheme.background);
        markTyped();
        // setText leaves a label that already shows the text alone; clear() would
        // repaint it, and the window behind it, on every key. An empty line shows no
        // colour: the error's colour is taken back only when a text comes (setStatus),
        // so that a run of wrong keys sets no palette at all.
        m_statusIsError = false;
        m_status->setText(QString());
        if (m_takesKeys && !m_typing->hasFocus()) {
            m_typing->setFocus(Qt::OtherFocusReason);
        }
    } else if (std::holds_alternative<StartedEvent>(event)) {
        m_status->setText(QString());
    }
}

void ExamView::markTyped()
{
    const int lineIndex = m_reference->lineIndexOf(m_markPosition);
    if (lineIndex > 5 && lineIndex != m_lastLine) {
        // Bring the line two below the current one into view, once per new line.
        m_reference->showLine(lineIndex + 2);
        m_lastLine = lineIndex;
    }
    m_reference->markUpTo(m_markPosition);
}

void ExamView::showText(const QString &text)
{
    m_reference->markUpTo(0);
    QTextDocument *document = m_reference->document();
    const bool modified = document->isModified();
    m_reference->setPlainText(text);
    document->setModified(modified);
}

void ExamView::showArmed(const QString &text)
{
    showText(text + QStringLiteral("\r\n").repeated(6));
    m_typing->clear();
    m_markPosition = 0;
    m_lastLine = 0;
    m_reference->setBackground(m_scheme.background);
    m_reference->moveCursor(QTextCursor::Start);
    m_reference->verticalScrollBar()->setValue(0);
    text_lines::ensureLayout(m_reference);
    // The final grade stays until the end of this test writes its own.
    clearFigures(false);
    m_status->clear();
}

void ExamView::showTypedSoFar(const QString &typed, bool lastKeyWrong)
{
    m_typing->clear();
    m_typing->appendTyped(typed);
    m_markPosition = int(typed.size() - typed.count(u'\n'));
    // The view as the test had it at this point: from the top, then the look-ahead rule.
    m_lastLine = 0;
    m_reference->verticalScrollBar()->setValue(0);
    text_lines::ensureLayout(m_reference);
    markTyped();
    showWrongKeyLook(lastKeyWrong);
}

void ExamView::setStatus(const QString &text)
{
    if (!text.isEmpty()) {
        setStatusColor(m_statusIsError);
    }
    m_status->setText(text);
}

void ExamView::setStatusColor(bool error)
{
    m_statusIsError = error;
    const QColor &color = error ? m_scheme.statusError : m_scheme.statusText;
    if (m_status->palette().color(QPalette::WindowText) != color) {
        QPalette p = m_status->palette();
        p.setColor(QPalette::WindowText, color);
        m_status->setPalette(p);
    }
}

void ExamView::showWrongKeyLook(bool wrong)
{
    m_reference->setBackground(wrong ? m_scheme.errorBackground : m_scheme.background);
    setStatusColor(wrong);
    m_status->setText(wrong ? QStringLiteral("¡¡¡ ERROR !!!") : QString());
}

void ExamView::showCounters(const scoring::Inputs &inputs, const QLocale &locale)
{
    const scoring::CounterTexts t = scoring::counterTexts(inputs, locale);
    setTextIfChanged(m_hits, t.hits);
    setTextIfChanged(m_errors, t.errors);
    setTextIfChanged(m_minutes, t.minutes);
    if (t.hitsPerMinute) {
        setTextIfChanged(m_hitsPerMinute, *t.hitsPerMinute);
    }
    setTextIfChanged(m_seconds, t.seconds);
    m_exactRate->setText(t.exactRate);
    if (!m_timeLeft->isHidden() && m_timeLeft->text() != t.timeLeft) {
        m_timeLeft->setText(t.timeLeft);
    }
}

void ExamView::setShowsTimeLeft(bool shows)
{
    m_timeLeftRoom->setVisible(shows);
    m_timeLeft->clear();
}

void ExamView::showGrades(const scoring::Grades &grades, const QLocale &locale)
{
    const scoring::GradeTexts t = scoring::gradeTexts(grades, locale);
    m_speedGrade->setText(t.speed);
    m_accuracyPercent->setText(t.accuracyPercent);
    m_accuracyGrade->setText(t.accuracy);
    m_finalGrade->setText(t.total);
}

void ExamView::clearFigures(bool finalGradeToo)
{
    for (QLineEdit *box : {m_hits, m_errors, m_hitsPerMinute, m_minutes, m_seconds}) {
        box->clear();
    }
    for (QLabel *label : {m_exactRate, m_speedGrade, m_accuracyPercent, m_accuracyGrade}) {
        label->clear();
    }
    if (finalGradeToo) {
        m_finalGrade->clear();
    }
    m_timeLeft->clear();
}

ExamView::Figures ExamView::figures() const
{
    return {m_hits->text(),       m_errors->text(),          m_hitsPerMinute->text(),
            m_minutes->text(),    m_seconds->text(),         m_exactRate->text(),
            m_speedGrade->text(), m_accuracyPercent->text(), m_accuracyGrade->text(),
            m_finalGrade->text()};
}

void ExamView::setExamFont(const QFont &font)
{
    m_examFont = font;
    QFont shown = font;
    if (m_textScale != 100) {
        shown.setPointSizeF(font.pointSizeF() * m_textScale / 100.0);
    }
    m_reference->setFont(shown);
    m_typing->setFont(shown);
}

void ExamView::setAdaptation(const Adaptation &adaptation)
{
    m_textScale = adaptation.textScale;
    setExamFont(m_examFont);
    m_scheme = adaptation.highContrast ? kHighContrast : kPaper;
    m_reference->setColors(m_scheme.text, m_scheme.background, m_scheme.mark);
    QPalette typing = m_typing->palette();
    typing.setColor(QPalette::Base, m_scheme.background);
    typing.setColor(QPalette::Text, m_scheme.text);
    m_typing->setPalette(typing);
    setStatusColor(m_statusIsError);
}

QPalette ExamView::windowPalette(bool highContrast)
{
    QPalette p;
    if (!highContrast) {
        return p;
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor yellow(255, 255, 0);
    // The window a shade lighter than the fields, so that each text area stands out.
    for (const auto role : {QPalette::Window, QPalette::Button}) {
        p.setColor(role, QColor(48, 48, 48));
    }
    for (const auto role : {QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase}) {
        p.setColor(role, black);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::ToolTipText, QPalette::BrightText}) {
        p.setColor(role, white);
    }
    p.setColor(QPalette::Highlight, yellow);
    p.setColor(QPalette::HighlightedText, black);
    p.setColor(QPalette::Link, yellow);
    p.setColor(QPalette::PlaceholderText, QColor(200, 200, 200));
    for (const auto role :
         {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
        p.setColor(role, white);
    }
    // What is disabled stays legible: grey on black, not dark grey.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(170, 170, 170));
    }
    return p;
}
