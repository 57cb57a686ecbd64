// SPDX-License-Identifier: GPL-3.0-or-later
// In exam mode, whether a D.N.I. may start a test: one that already has a result, a
// test cut off or a journal in the results folder starts again only with the
// administration password, and never while its test is in progress elsewhere.
#pragma once

#include "core/exam_settings.h"
#include "core/journal/journal_recovery.h"
#include "platform/seam.h"

class RetestGate
{
public:
    RetestGate(Seam &seam, const ExamSettings &settings) : m_seam(seam), m_settings(settings) {}

    // What the D.N.I. already has in the results folder: a test in progress, a test
    // cut off, a results file or a journal, found whatever their letter case.
    journal::Standing standing(const QString &dni) const;

    enum class Answer
    {
        Allowed,
        Refused,      // the boxes said why
        RefusedAtDni, // the boxes said why; the D.N.I. is what to change
    };
    // Asks the administrator, when the D.N.I. has something, whether it may start again.
    Answer allow(const QString &dni);

private:
    Seam &m_seam;
    const ExamSettings &m_settings;
};
