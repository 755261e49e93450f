#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// {"method": "cdn.account.delete", "id"}. Listing and saving accounts are shared wrappers
// (searchCdnAccounts, saveCdnAccount).
QCoro::Task<Json> deleteCdnAccount(qint64 id);

// A new account as the Cloudflare page starts it.
Json newCdnAccount();

} // namespace tarvik
