#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

// A remembered choice of a provider account ("text_select_gpt", "image_select_gpt", ...) keeps
// the account's id and display name only, never its settings or keys; whoever needs the account
// reads it again from "api.account.search".
namespace tarvik {

inline const QString textAccountChoiceKey = QStringLiteral("text_select_gpt");
inline const QString imageAccountChoiceKey = QStringLiteral("image_select_gpt");

// {"id", "name"} of `account`, the name with its alias ("DeepSeek - 备用").
Json accountChoice(const Json &account);
// Writes accountChoice(account) under `settingsKey`.
void rememberAccountChoice(const QString &settingsKey, const Json &account);
// The {"id", "name"} kept under `settingsKey`, or `fallback` when nothing usable is kept. Whatever
// else an older build may have stored with it is not handed on.
Json rememberedAccountChoice(const QString &settingsKey, const Json &fallback);
// The remembered account of `type` as the backend lists it now; null when nothing is remembered,
// the search failed or the account is gone.
QCoro::Task<Json> loadRememberedAccount(QString settingsKey, QString type);

} // namespace tarvik
