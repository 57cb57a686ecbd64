// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the main window may close, whoever asks (the window's close button, the
// menu, a signal, the end of the desktop session). Training mode: only an unsaved
// text or an unsaved result matters. Exam mode: the administration password decides.
#pragma once

#include "core/exam_session.h"
#include "core/exam_settings.h"
#include "platform/seam.h"

#include <functional>

class QSessionManager;
class TestRecords;
class TrainingEditor;

class CloseGuard
{
public:
    CloseGuard(Seam &seam, const ExamSettings &settings, ExamSession &session,
               TrainingEditor &editor, TestRecords &records);

    // Whether a test is armed or running.
    std::function<bool()> testInProgress;
    // The administration password was given right, in exam mode: the administrator is
    // at the workstation.
    std::function<void()> administratorPresent;

    // Asks what it must; whether the window may close. A request that comes while
    // another is being decided (a second signal, a second click) is refused without
    // a second password box.
    bool mayClose();
    // The desktop session is ending: whether it may, asked only where the session
    // manager allows boxes.
    bool sessionMayEnd(QSessionManager &manager);

private:
    bool decide();

    Seam &m_seam;
    const ExamSettings &m_settings;
    ExamSession &m_session;
    TrainingEditor &m_editor;
    TestRecords &m_records;
    bool m_deciding = false;
};
