// SPDX-License-Identifier: GPL-3.0-or-later
// The review window: the journal's player drives the views, the beat of a QTimer
// drives the player.
#include "widgets/replay_window.h"

#include "core/ansi_codec.h"
#include "core/exam_settings.h"
#include "core/journal/journal_format.h"
#include "core/scoring.h"
#include "core/version.h"
#include "platform/seam.h"
#include "widgets/exam_view.h"
#include "widgets/reference_view.h"
#include "widgets/status_line.h"
#include "widgets/text_lines.h"
#include "widgets/typing_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The end of a playback, with its figures, for whoever follows the program's output.
Q_LOGGING_CATEGORY(lcReview, "tecleaduras.revision", QtWarningMsg)

namespace {

// A beat of 40 ms moves the playback smoothly at ×16 (640 ms of the test a beat).
constexpr int kBeatMs = 40;

QString clockText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return u"%1:%2"_s.arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

QString endText(EndReason reason)
{
    switch (reason) {
    case EndReason::Completed:
        return u"Texto completado"_s;
    case EndReason::TimeUp:
        return u"Finalizó el tiempo"_s;
    case EndReason::Stopped:
        break;
    }
    return u"Detenido por el usuario."_s;
}

// The test's time under the slider, with the spans of keys that no hand typed in red.
class FindingsTimeline : public QWidget
{
public:
    explicit FindingsTimeline(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"findingsTimeline"_s);
        setFixedHeight(8);
    }
    void mark(const std::vector<rhythm::Finding> &findings, qint64 duration)
    {
        m_spans.clear();
        for (const rhythm::Finding &f : findings) {
            m_spans.push_back({f.firstMs, f.lastMs});
        }
        m_duration = std::max<qint64>(duration, 1);
        setVisible(!m_spans.empty());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        // The slider's handle is as wide as the bar's ends leave: the marks follow the
        // time across the groove the handle moves along.
        const int margin = style()->pixelMetric(QStyle::PM_SliderLength) / 2;
        const double width = std::max(1, this->width() - 2 * margin);
        for (const auto &[from, to] : m_spans) {
            const int left = margin + int(width * double(from) / double(m_duration));
            const int right = margin + int(width * double(to) / double(m_duration));
            painter.fillRect(QRect(left, 0, std::max(2, right - left), height()), kMark);
        }
    }

private:
    static constexpr QColor kMark{0xc0, 0, 0};
    std::vector<std::pair<qint64, qint64>> m_spans;
    qint64 m_duration = 1;
};

} // namespace

std::unique_ptr<ReplayWindow> ReplayWindow::open(Seam &seam, const QString &path, Clock clock)
{
    auto player = std::make_unique<journal::Player>(path);
    if (!player->ok()) {
        seam.showMessage({u"No se puede revisar la prueba.\r\n\r\n"_s + player->error(),
                          QString(version::kApplicationTitle), MessageButtons::Ok,
                          MessageIcon::Critical, MessageAnswer::Ok});
        return nullptr;
    }
    return std::make_unique<ReplayWindow>(std::move(player), std::move(clock));
}

ReplayWindow::ReplayWindow(std::unique_ptr<journal::Player> player, Clock clock, QWidget *parent)
    : QWidget(parent), m_player(std::move(player)), m_clock(std::move(clock))
{
    setObjectName(u"replayWindow"_s);
    m_elapsed.start();
    build();
    m_beat = new QTimer(this);
    m_beat->setObjectName(u"playbackBeat"_s);
    m_beat->setInterval(kBeatMs);
    connect(m_beat, &QTimer::timeout, this, &ReplayWindow::tick);
    m_player->setListener(this);
    showTestContents();
}

ReplayWindow::~ReplayWindow()
{
    m_player->setListener(nullptr);
}

void ReplayWindow::build()
{
    m_view = new ExamView(this);
    m_reference = m_view->referenceView();
    m_typing = m_view->typingBox();
    m_status = m_view->statusLabel();
    // Nothing typed here reaches either box: the box has no judge, and only the
    // journal's accepted keys are shown.
    m_reference->setReadOnly(true);
    for (QWidget *box : std::initializer_list<QWidget *>{m_reference, m_typing}) {
        box->setFocusPolicy(Qt::NoFocus);
        box->setContextMenuPolicy(Qt::NoContextMenu);
    }
    for (QLineEdit *box : m_view->figuresPanel()->findChildren<QLineEdit *>()) {
        box->setFocusPolicy(Qt::NoFocus);
    }

    m_heading = new QLabel(this);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);

    auto *identity = new QGridLayout;
    m_dni = new QLineEdit(this);
    m_name = new QLineEdit(this);
    const std::pair<QString, QLineEdit *> who[] = {{u"D.N.I.:"_s, m_dni},
                                                   {u"Nombre y Apellidos:"_s, m_name}};
    for (int row = 0; row < 2; ++row) {
        who[row].second->setReadOnly(true);
        who[row].second->setFocusPolicy(Qt::NoFocus);
        identity->addWidget(new QLabel(who[row].first, this), row, 0);
        identity->addWidget(who[row].second, row, 1);
    }

    m_play = new QPushButton(u"Reproducir"_s, this);
    m_play->setObjectName(u"play"_s);
    connect(m_play, &QPushButton::clicked, this, &ReplayWindow::togglePlay);
    auto *speeds = new QButtonGroup(this);
    auto *controls = new QHBoxLayout;
    controls->addWidget(m_play);
    for (const int factor : kSpeeds) {
        auto *button = new QPushButton(u"×%1"_s.arg(factor), this);
        button->setObjectName(u"speed%1"_s.arg(factor));
        button->setCheckable(true);
        button->setChecked(factor == m_speed);
        speeds->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, factor] { setSpeed(factor); });
        controls->addWidget(button);
        m_speedButtons.append(button);
    }
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(u"timeSlider"_s);
    m_slider->setSingleStep(1000);
    m_slider->setPageStep(10000);
    // A drag seeks where it is let go; the time shown follows the drag.
    m_slider->setTracking(false);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingSlider) {
            seekTo(value);
        }
    });
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) {
        m_time->setText(clockText(value) + u" / "_s + clockText(m_player->duration()));
    });
    // The spans of keys that no hand typed, marked under the slider, and said in words.
    m_timeline = new FindingsTimeline(this);
    auto *timeline = new QVBoxLayout;
    timeline->setSpacing(1);
    timeline->addWidget(m_slider);
    timeline->addWidget(m_timeline);
    controls->addLayout(timeline, 1);
    m_findings = new QLabel(this);
    m_findings->setObjectName(u"findings"_s);
    m_findings->setWordWrap(true);
    m_findings->setStyleSheet(u"color: #b00000;"_s);
    m_time = new QLabel(this);
    m_time->setObjectName(u"time"_s);
    controls->addWidget(m_time);

    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, &ReplayWindow::togglePlay);

    // A journal of several tests: each one by the time it was prepared and who took it.
    m_testChoice = new QComboBox(this);
    m_testChoice->setObjectName(u"testChoice"_s);
    m_testChoice->setFocusPolicy(Qt::NoFocus);
    const std::size_t tests = m_player->testCount();
    for (std::size_t i = 0; i < tests; ++i) {
        const journal::Entry &armed = m_player->armedEntry(i);
        m_testChoice->addItem(u"Prueba %1 de %2: %3 — %4 (%5)"_s.arg(i + 1).arg(tests).arg(
            journal::localTime(armed.text("hora")), armed.text("nombre"), armed.text("dni")));
    }
    m_testChoice->setCurrentIndex(int(m_player->test()));
    connect(m_testChoice, &QComboBox::activated, this, &ReplayWindow::showTest);
    auto *choice = new QHBoxLayout;
    auto *choiceLabel = new QLabel(u"Prueba del diario:"_s, this);
    choice->addWidget(choiceLabel);
    choice->addWidget(m_testChoice, 1);
    for (QWidget *widget : std::initializer_list<QWidget *>{choiceLabel, m_testChoice}) {
        widget->setVisible(tests > 1);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(m_heading);
    left->addWidget(m_reference, 3);
    left->addWidget(m_typing, 2);
    m_adaptation = new QLabel(this);
    m_adaptation->setObjectName(u"adaptation"_s);
    m_adaptation->setWordWrap(true);
    auto *right = new QVBoxLayout;
    right->addLayout(identity);
    right->addWidget(m_adaptation);
    right->addWidget(m_view->statusLine());
    right->addWidget(m_view->figuresPanel());
    right->addStretch();
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto *all = new QVBoxLayout(this);
    all->addLayout(choice);
    all->addLayout(body, 1);
    all->addLayout(controls);
    all->addWidget(m_findings);
    resize(1100, 720);
}

// What belongs to the test being played: who took it, its text in its own font and
// its length.
void ReplayWindow::showTestContents()
{
    const journal::Replay &r = m_player->state();
    const ExamSession &s = m_player->session();
    setWindowTitle(u"Revisión de la prueba — %1 (%2)"_s.arg(s.name(), s.dni()));
    m_heading->setText(r.context.title.isEmpty() ? u"TEXTO"_s : r.context.title);
    m_dni->setText(s.dni());
    m_name->setText(s.name());
    // Journals written before the font was recorded were typed in the default one.
    // ...at the size and in the colours the tribunal granted, as the candidate saw it.
    m_view->setExamFont(text_lines::font(exam_settings::fontFromText(r.context.font)));
    m_view->setAdaptation(s.adaptation());
    const QString adapted = adaptation::describe(s.adaptation(), s.baseMinutes());
    m_adaptation->setText(
        adapted.isEmpty() ? QString() : u"Adaptación concedida por el tribunal: "_s + adapted);
    m_adaptation->setVisible(!adapted.isEmpty());
    // The text as the test showed it, with the six line breaks below it that keep the
    // look-ahead scrolling inside the view.
    m_reference->setPlainText(s.expectedText() + u"\r\n"_s.repeated(6));
    m_settingSlider = true;
    m_slider->setRange(0, int(m_player->duration()));
    m_settingSlider = false;
    const std::vector<rhythm::Finding> found = m_player->findings();
    static_cast<FindingsTimeline *>(m_timeline)->mark(found, m_player->duration());
    m_findings->setText(journal::findingsText(found));
    m_findings->setVisible(!found.empty());
    if (!found.empty()) {
        qCInfo(lcReview).noquote() << journal::findingsText(found);
    }
    m_basePosition = 0;
    m_baseClock = now();
    showFromStart();
}

void ReplayWindow::showTest(int index)
{
    if (index < 0 || std::size_t(index) >= m_player->testCount()) {
        return;
    }
    pause();
    m_player->selectTest(std::size_t(index));
    m_testChoice->setCurrentIndex(index);
    showTestContents();
}

qint64 ReplayWindow::now() const
{
    return m_clock ? m_clock() : m_elapsed.elapsed();
}

bool ReplayWindow::playing() const
{
    return m_beat->isActive();
}

void ReplayWindow::togglePlay()
{
    if (playing()) {
        pause();
    } else {
        play();
    }
}

void ReplayWindow::play()
{
    if (playing()) {
        return;
    }
    // Played to the end: play starts again from the beginning.
    if (m_player->atEnd() && m_player->position() >= m_player->duration()) {
        seekTo(0);
    }
    m_basePosition = m_player->position();
    m_baseClock = now();
    m_beat->start();
    m_play->setText(u"Pausa"_s);
}

void ReplayWindow::pause()
{
    m_beat->stop();
    m_play->setText(u"Reproducir"_s);
}

void ReplayWindow::setSpeed(int factor)
{
    tick();
    m_basePosition = m_player->position();
    m_baseClock = now();
    m_speed = factor;
    for (QPushButton *button : m_speedButtons) {
        button->setChecked(button->objectName() == u"speed%1"_s.arg(factor));
    }
}

void ReplayWindow::seekTo(qint64 ms)
{
    m_player->seekTo(ms);
    m_basePosition = m_player->position();
    m_baseClock = now();
    showFromStart();
}

void ReplayWindow::tick()
{
    if (!playing()) {
        return;
    }
    const qint64 position = m_basePosition + (now() - m_baseClock) * m_speed;
    m_player->advanceTo(position);
    showFigures();
    showPosition();
    if (m_player->atEnd() && position >= m_player->duration()) {
        pause();
        showUnfinished();
        const ExamSession &s = m_player->session();
        qCInfo(lcReview,
               "reproducción terminada: %d aciertos, %d errores, %d s, %lld caracteres "
               "escritos",
               s.hits(), s.errors(), s.seconds(), qint64(s.typedText().size()));
    }
}

// A journal cut off before the test ended (and not recovered) ends without an ending.
void ReplayWindow::showUnfinished()
{
    if (m_player->atEnd() && !m_player->hasEnding()) {
        m_status->setText(u"El diario acaba aquí: la prueba no llegó a terminar."_s);
    }
}

void ReplayWindow::onEvent(const SessionEvent &event)
{
    m_view->show(event);
    if (std::holds_alternative<EndedEvent>(event)) {
        showEnd();
    }
}

// After a seek: everything from the session, as a fresh session played up to here.
void ReplayWindow::showFromStart()
{
    const ExamSession &s = m_player->session();
    m_view->showTypedSoFar(s.typedText(), false);
    m_view->clearFigures(true);
    if (s.phase() == ExamSession::Phase::Ended) {
        showEnd();
    } else if (s.phase() == ExamSession::Phase::Armed) {
        // A review starts no test: it only says where the playback stands.
        m_view->setStatus(u"Antes de la primera tecla."_s);
    } else {
        m_view->showWrongKeyLook(m_player->lastKeyWrong());
    }
    showUnfinished();
    showFigures();
    showPosition();
}

void ReplayWindow::showFigures()
{
    const ExamSession &s = m_player->session();
    const QString localeName = m_player->state().context.localeName;
    const QLocale locale = localeName.isEmpty() ? QLocale() : QLocale(localeName);
    m_view->showCounters(s.scoringInputs(), locale);
    if (s.phase() == ExamSession::Phase::Ended) {
        m_view->showGrades(s.figures(), locale);
    }
}

void ReplayWindow::showEnd()
{
    const ExamSession &s = m_player->session();
    m_view->showWrongKeyLook(false);
    if (s.endReason()) {
        m_view->setStatus(endText(*s.endReason()));
    }
}

void ReplayWindow::showPosition()
{
    const qint64 at = m_player->position();
    if (!m_slider->isSliderDown()) {
        m_settingSlider = true;
        m_slider->setValue(int(at));
        m_settingSlider = false;
    }
    m_time->setText(clockText(at) + u" / "_s + clockText(m_player->duration()));
}
