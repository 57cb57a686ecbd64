// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/administrator.h"

#include "core/password/admin_password.h"
#include "core/version.h"

namespace administrator {

MessageAnswer tell(Seam &seam, const QString &text, MessageIcon icon)
{
    // Only OK is offered and is also the default, so the answer is OK unless the box is dismissed
    // some other way.
    return seam.showMessage(
        {text, QString(version::kApplicationTitle), MessageButtons::Ok, icon, MessageAnswer::Ok});
}

bool agrees(Seam &seam, const QString &passwordHash, const QString &prompt)
{
    const std::optional<QString> answer =
        seam.askPassword(QString(version::kApplicationTitle), prompt);
    // A cancelled password box counts as a refusal, and the hash is not checked.
    return answer && admin_password::verify(passwordHash, *answer);
}

} // namespace administrator
