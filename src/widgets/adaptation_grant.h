// SPDX-License-Identifier: GPL-3.0-or-later
// The adaptation of the candidate at the workstation until the test is armed: in exam
// mode granted by the administrator (password) for the D.N.I. in the form, and
// withdrawn if another D.N.I. is typed; in training set by the candidate for practice.
#pragma once

#include "core/adaptation.h"
#include "platform/seam.h"

#include <QString>

class AdaptationGrant
{
public:
    AdaptationGrant(Seam &seam, bool training, QString passwordHash);

    // Opens the adaptation box for the candidate `dni`, `name` (in exam mode after the
    // administration password); whether the adaptation changed.
    bool ask(const QString &dni, const QString &name);
    // The D.N.I. in the form changed: an adaptation granted for another one is
    // withdrawn (exam mode). Whether it was.
    bool dniChanged(const QString &dni);

    const Adaptation &current() const { return m_current; }

private:
    Seam &m_seam;
    bool m_training;
    QString m_passwordHash;
    Adaptation m_current;
    QString m_grantedTo; // dni key of the candidate it was granted to (exam mode)
};
