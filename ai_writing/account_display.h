#pragma once

#include "core/base/json.h"

#include <QString>

namespace tarvik {

// How a provider account appears on the accounts page.
enum class AccountSection { None, Text, Image, Translation };
enum class AccountCardKind {
  None,        // shown in no section (an unknown provider or type)
  Key,         // API_KEY and MODEL
  Spark,       // APPID and APIUrl
  Translation, // APPID and the secret
};

AccountSection accountSection(const Json &account);
AccountCardKind accountCardKind(const Json &account);
// The card's credentials are set: the key (key cards) or the APPID (Spark and translation cards).
bool isAccountFilled(const Json &account);
// The name, with " - " and the alias after it when there is one.
QString accountDisplayName(const Json &account);
// The card's bold line: the display name, or the name alone on translation cards.
QString accountCardTitle(const Json &account);
// The card's two lines under its title.
QStringList accountCardLines(const Json &account);

// A key as a card shows it: never more than its last 4 characters, and nothing of a key too short
// to spare them; the empty text stays empty.
QString maskSecret(const QString &secret);

} // namespace tarvik
