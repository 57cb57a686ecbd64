// SPDX-License-Identifier: GPL-3.0-or-later
// What a candidate sees of a test: the reference text with its typed part marked,
// the typing box, the status line and the figures. The view listens to a session
// and shows what it judged; it decides nothing. The main window shows the test in
// progress through it, and the review of a journal shows a played-back test through
// it alike, so the review shows exactly what the candidate saw.
#pragma once

#include "core/exam_session.h"
#include "core/session_event.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QObject>
#include <QPalette>

#include <functional>

class QGroupBox;
class LabelHolder;
class QLabel;
class QLineEdit;
class QWidget;
class ReferenceView;
class StatusLine;
class TypingBox;

class ExamView : public QObject, private SessionListener
{
    Q_OBJECT

public:
    // The widgets are made as children of `parent`; whoever holds the view lays them out.
    explicit ExamView(QWidget *parent);
    ~ExamView() override;

    // Shows `session` from now on; with `takesKeys` the typing box hands its keys to
    // it. Only one session at a time; none shows nothing.
    void follow(ExamSession *session, bool takesKeys);

    ReferenceView *referenceView() const { return m_reference; }
    TypingBox *typingBox() const { return m_typing; }
    QLabel *statusLabel() const { return m_status; }
    // What lays the status label out: the label in its holder.
    StatusLine *statusLine() const { return m_statusLine; }
    QGroupBox *figuresPanel() const { return m_figures; }

    // Shows what the session reported: the typed character, the mark, the look of a
    // wrong key. A followed session's events come here by themselves.
    void show(const SessionEvent &event);

    // Told at every wrong key: the beep of a test in progress; a review stays silent.
    std::function<void()> onWrongKey;

    // The reference text shown, the mark removed. The document's modified state is
    // kept: showing a text is no edit.
    void showText(const QString &text);
    // An armed test: the text with six line breaks below it (they keep the look-ahead
    // scrolling inside the view), the view at its top, the box empty, the figures blank.
    void showArmed(const QString &text);
    // A played-back test as it stands after a seek: what was typed (CR LF for a line
    // break), the mark, and the look of the last key.
    void showTypedSoFar(const QString &typed, bool lastKeyWrong);

    // The status line, in the error colour or the normal one.
    void setStatus(const QString &text);
    void setStatusColor(bool error);
    // The reference view's look after a wrong key, or after a right one.
    void showWrongKeyLook(bool wrong);

    // The exam's font for both text views, shown at the adaptation's scale.
    void setExamFont(const QFont &font);
    // What the tribunal granted that changes the look: the text scale and the
    // high-contrast colours of both text views and the status line.
    void setAdaptation(const Adaptation &adaptation);
    // The colours of the window around the views: the desktop's, or high contrast.
    static QPalette windowPalette(bool highContrast);
    struct Scheme
    {
        QColor background, errorBackground, text, mark, statusText, statusError;
    };

    // The figures panel.
    void showCounters(const scoring::Inputs &inputs, const QLocale &locale = QLocale());
    // Beside the elapsed time, the time left ("quedan 4:32"): for training, where a
    // candidate paces the practice; nothing the results file reads changes.
    void setShowsTimeLeft(bool shows);
    void showGrades(const scoring::Grades &grades, const QLocale &locale = QLocale());
    void clearFigures(bool finalGradeToo);
    // The figures as they read on screen, which the results file copies.
    struct Figures
    {
        QString hits, errors, hitsPerMinute, minutes, seconds;
        QString exactRate, speedGrade, accuracyPercent, accuracyGrade, finalGrade;
    };
    Figures figures() const;
    // The last display line of the reference view brought into sight while typing.
    int lastLine() const { return m_lastLine; }

private:
    void onEvent(const SessionEvent &event) override;
    void buildFigures(QWidget *parent);
    // Marks the typed part and keeps the view two lines ahead of it once the typing
    // has passed the sixth line, moving it at most once per new line.
    void markTyped();

    ExamSession *m_session = nullptr;
    Scheme m_scheme;
    QFont m_examFont;
    int m_textScale = 100;
    bool m_statusIsError = false;
    ReferenceView *m_reference = nullptr;
    TypingBox *m_typing = nullptr;
    StatusLine *m_statusLine = nullptr;
    QLabel *m_status = nullptr;
    QGroupBox *m_figures = nullptr;
    QLineEdit *m_hits = nullptr;
    QLineEdit *m_errors = nullptr;
    QLineEdit *m_hitsPerMinute = nullptr;
    QLineEdit *m_minutes = nullptr;
    QLineEdit *m_seconds = nullptr;
    QLabel *m_timeLeft = nullptr;
    LabelHolder *m_timeLeftRoom = nullptr;
    QLabel *m_exactRate = nullptr;
    QLabel *m_speedGrade = nullptr;
    QLabel *m_accuracyPercent = nullptr;
    QLabel *m_accuracyGrade = nullptr;
    QLabel *m_finalGrade = nullptr;
    bool m_takesKeys = false;
    // Document position of the end of the typed text in the reference view: the
    // session counts a line break as two characters, the document as one.
    int m_markPosition = 0;
    int m_lastLine = 0; // the last display line brought into view
};
