// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/adaptation_grant.h"

#include "core/results_document.h"
#include "widgets/administrator.h"

#include <utility>

// In training mode `who` stays empty and no password is asked; in exam mode it becomes "D.N.I.
// <dni>, <name>" and is shown in both the password prompt and the adaptation box.
AdaptationGrant::AdaptationGrant(Seam &seam, bool training, QString passwordHash)
    : m_seam(seam), m_training(training), m_passwordHash(std::move(passwordHash))
{
}

bool AdaptationGrant::ask(const QString &dni, const QString &name)
{
    QString who;
    if (!m_training) {
        if (dni.trimmed().isEmpty()) {
            administrator::tell(m_seam,
                                QStringLiteral("Escriba primero el D.N.I. del candidato: la "
                                               "adaptación se concede a él."),
                                MessageIcon::Exclamation);
            return false;
        }
        who = QStringLiteral("D.N.I. %1, %2").arg(dni, name);
        if (!administrator::agrees(
                m_seam, m_passwordHash,
                QStringLiteral("Para conceder adaptaciones (%1), contraseña de administración")
                    .arg(who))) {
            administrator::tell(
                m_seam, QStringLiteral("Contraseña incorrecta: no se concede ninguna adaptación."),
                MessageIcon::Exclamation);
            return false;
        }
    }
    // The box starts from the adaptation in force, so a cancelled box returns nothing and leaves
    // `m_current` and `m_grantedTo` untouched.
    const std::optional<Adaptation> chosen = m_seam.askAdaptation(who, m_current);
    if (!chosen) {
        return false;
    }
    // An adaptation that fails the check is reported and dropped; the previous one stays in force.
    if (const Outcome valid = adaptation::check(*chosen); !valid) {
        administrator::tell(m_seam, valid.error(), MessageIcon::Exclamation);
        return false;
    }
    const bool changed = !(*chosen == m_current);
    m_current = *chosen;
    // Recorded even when nothing changed, so that `dniChanged` can later tell whether the form
    // still holds this candidate.
    m_grantedTo = results_document::dniKey(dni);
    return changed;
}

bool AdaptationGrant::dniChanged(const QString &dni)
{
    // Nothing is withdrawn in training, when no adaptation is in force, or when the typed D.N.I.
    // has the same key as the grant.
    if (m_training || !m_current.any() || results_document::dniKey(dni) == m_grantedTo) {
        return false;
    }
    m_current = {};
    m_grantedTo.clear();
    return true;
}
