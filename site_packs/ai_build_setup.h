#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QRandomGenerator;

namespace tarvik {

class SettingsStore;

// The settings of AI site building ("ai_web_setup5"): the chosen site-building accounts
// (`ai_ids`, and `ai_list` with their records), the instructions, the style, colour and layout
// lines, ring links and the language. Widget-free.
//
// Provider keys never leave memory: what is stored, in the settings file and in the prompt
// history, keeps of each chosen account its id and display name only; the records are read again
// from "api.account.search" whenever stored settings are taken up.

inline const QString aiBuildSetupKey = QStringLiteral("ai_web_setup5");

QStringList defaultAiStyles();  // 20 style lines
QStringList defaultAiColors();  // 5 colour lines
QStringList defaultAiLayouts(); // 5 layout lines

// The default settings: nothing chosen, empty texts, ring links off, English.
Json defaultAiBuildSetup();
// Stored settings made whole: a map (anything else counts as the default), a language when none
// is named, and the built-in lines for each of style, colour and layout that is empty.
Json completeAiBuildSetup(const Json &stored);
// "ai_web_setup5" read and completed (the default when absent or not JSON).
Json loadAiBuildSetup(const SettingsStore *store);
// What may be written: the chosen accounts as {"id", "name"} only.
Json storableAiBuildSetup(const Json &setup);
void saveAiBuildSetup(SettingsStore *store, const Json &setup);
// `ai_ids` and `ai_list` rebuilt from the listed accounts: in list order, every listed account
// whose id was chosen (accounts that no longer exist drop out; the others come with fresh data).
void applyAccountList(Json &setup, const Json &accounts);
// The chosen ids in order.
QList<qint64> chosenAccountIds(const Json &setup);

// Line breaks of a pasted text as "\n" ("\r\n" first, then a lone "\r").
QString normalisedLines(QString text);
// One line of `text` (split at "\n"), each with the same chance; the empty text gives itself.
QString pickLine(const QString &text, QRandomGenerator &random);

// The titles for `rows` rows from an answer's `title_list`: entry i mod n for row i. Nothing
// when the list holds no title (a failure, never a division by zero).
std::optional<QStringList> distributeTitles(const Json &titleList, int rows);
// What "ai.title.make" is asked: the operator's instruction and the request for `rows` titles in
// the chosen language.
QStringList titleAsk(const Json &setup, int rows);

// The ring-link instruction of row `index`: it links to the row before it (the last row for the
// first, itself when alone), anchored by the linked title's leading run up to the first "-",
// "_", blank, "#" or "@" (the whole trimmed title when it starts with one), pointing at its main
// domain. Empty when `index` is outside `rows`.
QString ringLinkText(const Json &rows, int index);

} // namespace tarvik
