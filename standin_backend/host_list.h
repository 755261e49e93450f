#pragma once

#include "standin_backend/standin.h"

#include <optional>

// The servers as "host.get" and "host.search" give them. The list is served from a copy of the
// records kept in memory, which follows the table through a log of changed ids that the table's
// triggers keep: a search after a change reads the changed servers only, one without changes reads
// one entry of the log.
// Passwords are kept only as they are stored (sealed) and as the client receives them (enciphered
// with the session key they were made for); `bt_status` follows the clock at every search.
namespace standin {

// A server's settings as a new server gets them.
Json defaultFail2ban();

// The record of the server `id`, or nullopt when there is none.
std::optional<Json> findHostRecord(Call &call, qint64 id);

// The servers whose name or alias contains `keyword` (as LIKE reads it: ASCII letters in any case,
// % and _ literal), every server for an empty keyword, newest first.
Json hostList(Call &call, const QString &keyword);

// The log of changed servers and the triggers that keep it (a migration of the servers area).
void addHostChangeLog(Call &call);

} // namespace standin
