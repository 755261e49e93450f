#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace tarvik {

// The server record's brute-force protection settings (`config` → `fail2Ban`), with the values a
// new server starts with filled in: 12 tries, a 6-second period, a day's ban and ports "80,443"
// where the record holds 0 or an empty text. Keys the record lacks are added (switches off).
Json fail2banSettingsOf(const Json &record);

// The check of a port field: nullopt and the text to store (items trimmed) when it is a list of
// numbers from 1 to 65535 separated by commas, else the message to show.
struct PortListCheck {
  std::optional<QString> error;
  QString normalized;
};
PortListCheck checkPortList(const QString &text);

} // namespace tarvik
