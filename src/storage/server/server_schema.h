// SPDX-License-Identifier: GPL-3.0-or-later
// The evidence server's schema: what `tecleaduras-acta --preparar-servidor` makes, as
// many times as it is run. Two group roles: tecleaduras_puesto, whose members (one login
// role per workstation) may only add rows, each stamped by the server with the
// workstation's role and the time it arrived, and never read, change or delete any;
// and tecleaduras_tribunal, whose members read everything and add their decisions.
// Nobody changes or deletes a row once it is there, not even the owner.
#pragma once

#include "core/outcome.h"

namespace server {

class Connection;

// The version of the schema this program makes and reads.
inline constexpr int kSchemaVersion = 1;

// The group roles, as the README's instructions name them.
inline constexpr const char *kWorkstationRole = "tecleaduras_puesto";
inline constexpr const char *kTribunalRole = "tecleaduras_tribunal";

// Makes (or brings up to date) the schema on the server `connection` is open to, as a
// role that may create roles and schemas. Refuses a schema newer than this program's.
Outcome prepare(Connection &connection);

// The version of the schema on the server, 0 when there is none.
int installedVersion(Connection &connection);

} // namespace server
