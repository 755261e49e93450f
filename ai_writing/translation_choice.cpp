/*
 * Reads and writes the translation choice in the global settings store, one key each for the
 * account and the two languages. Every function falls back to its default, or does nothing, when
 * no store is set.
 */
#include "ai_writing/translation_choice.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

namespace tarvik {

namespace {

QString stored(const QString &key, const QString &fallback)
{
  SettingsStore *store = GlobalState::settingsStore;
  // A missing store and a missing key both give the fallback.
  return store ? store->readText(key).value_or(fallback) : fallback;
}

const QString &languageKey(bool source)
{
  return source ? translationFromKey : translationToKey;
}

} // namespace

Json storedTranslationChoice()
{
  return Json{{"api_name", toStd(stored(translationAccountKey, defaultTranslationAccount))},
              {"lan_from", toStd(stored(translationFromKey, autoDetectLanguage))},
              {"lan_to", toStd(stored(translationToKey, QString()))}};
}

void storeTranslationAccount(const QString &name)
{
  SettingsStore *store = GlobalState::settingsStore;
  if (!store)
    return;
  // An empty name removes the key, so the next read gives the default account name rather than an
  // empty text.
  if (name.isEmpty())
    store->remove(translationAccountKey);
  else
    store->writeText(translationAccountKey, name);
}

void storeTranslationLanguage(bool source, const QString &languageId)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeText(languageKey(source), languageId);
}

void forgetTranslationLanguage(bool source)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->remove(languageKey(source));
}

} // namespace tarvik
