#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tarvik {

// Rewrites a pattern written with "\uXXXX" escapes and free-standing hyphens inside character
// classes into the form PCRE2 (QRegularExpression) takes: "\x{XXXX}", and a literal "-" moved
// to the end of its class so it can never be read as a range.
QString toPcrePattern(const QString &pattern);

// The 服务器IP check: an empty string when `text` (trimmed) is a dotted IPv4 address without
// leading zeros or a domain name, else the message to show.
QString checkServerAddress(const QString &text);

// The 端口 check: an empty string when `text` (trimmed) is a whole number from 1 to 65535.
QString checkSshPort(const QString &text);

} // namespace tarvik
