#pragma once

#include "core/base/json.h"

#include <QString>

// The translation choice {"api_name", "lan_from", "lan_to"} as the settings store keeps it
// between openings of the translation settings dialog: the account by its name only.
namespace tarvik {

inline const QString translationAccountKey = QStringLiteral("api_name");
inline const QString translationFromKey = QStringLiteral("trans_from");
inline const QString translationToKey = QStringLiteral("trans_to");
inline const QString defaultTranslationAccount = QStringLiteral("百度翻译");
inline const QString autoDetectLanguage = QStringLiteral("auto");

// The stored choice, with "百度翻译", "auto" and the empty text for what is not stored.
Json storedTranslationChoice();
// Each change is kept at once; an empty account name removes the key.
void storeTranslationAccount(const QString &name);
void storeTranslationLanguage(bool source, const QString &languageId);
void forgetTranslationLanguage(bool source);

} // namespace tarvik
