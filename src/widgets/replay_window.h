// SPDX-License-Identifier: GPL-3.0-or-later
// The review of a test for an appeal: a read-only window that plays the keystroke
// journal back as the test was typed, in the font the test used. The reference text
// is marked and the typing box fills as they did, a wrong key turns the reference
// text red as it did, and the counters of the right column follow; play and pause
// (also Space), speeds ×1, ×4 and ×16 and a time slider. A journal that holds several
// tests offers them in a list, the last one first. It cannot start a test, nothing in
// it can be edited and it writes nothing.
#pragma once

#include "core/journal/journal_player.h"
#include "core/session_event.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class ExamView;
class ReferenceView;
class Seam;
class TypingBox;

class ReplayWindow : public QWidget, private SessionListener
{
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock; the window reads the playback's pace from it.
    using Clock = std::function<qint64()>;

    // The window for the journal at `path`, or none after saying through the seam why
    // the journal cannot be played (unreadable, a broken chain, keys that do not
    // follow from the rules, no test in it).
    static std::unique_ptr<ReplayWindow> open(Seam &seam, const QString &path, Clock clock = {});

    // `player` must be ok(). Without a clock, a QElapsedTimer paces the playback.
    explicit ReplayWindow(std::unique_ptr<journal::Player> player, Clock clock = {},
                          QWidget *parent = nullptr);
    ~ReplayWindow() override;

    static constexpr int kSpeeds[] = {1, 4, 16};

    bool playing() const;
    int speed() const { return m_speed; }
    const journal::Player &player() const { return *m_player; }

    // What the buttons, the slider and Space do.
    void togglePlay();
    void play();
    void pause();
    void setSpeed(int factor);
    void seekTo(qint64 ms);
    // Shows test `index` of the journal (oldest first) from its start, paused.
    void showTest(int index);
    // Brings the playback up to the clock: what the playback timer does at each beat.
    void tick();

    ReferenceView *referenceView() const { return m_reference; }
    TypingBox *typingBox() const { return m_typing; }
    QPushButton *playButton() const { return m_play; }
    QSlider *timeSlider() const { return m_slider; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *timeLabel() const { return m_time; }
    QComboBox *testChoice() const { return m_testChoice; }
    // The spans of keys that no hand typed, marked under the time slider, and their
    // findings in words; both hidden when there are none.
    QWidget *findingsTimeline() const { return m_timeline; }
    QLabel *findingsLabel() const { return m_findings; }

private:
    void onEvent(const SessionEvent &event) override;
    void build();
    void showTestContents();
    void showFromStart();
    void showFigures();
    void showPosition();
    void showEnd();
    void showUnfinished();
    qint64 now() const;

    std::unique_ptr<journal::Player> m_player;
    Clock m_clock;
    QElapsedTimer m_elapsed;
    QTimer *m_beat = nullptr;
    int m_speed = 1;
    // Where the playback stood and the clock's time when it was last started or
    // changed speed: the position is that plus the time since, times the speed.
    qint64 m_basePosition = 0;
    qint64 m_baseClock = 0;
    bool m_settingSlider = false;

    ExamView *m_view = nullptr; // the test as the candidate saw it
    QComboBox *m_testChoice = nullptr;
    QLabel *m_heading = nullptr;
    QLineEdit *m_dni = nullptr;
    QLineEdit *m_name = nullptr;
    ReferenceView *m_reference = nullptr;
    TypingBox *m_typing = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_play = nullptr;
    QList<QPushButton *> m_speedButtons;
    QSlider *m_slider = nullptr;
    QWidget *m_timeline = nullptr;
    QLabel *m_adaptation = nullptr;
    QLabel *m_findings = nullptr;
};
