#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

// The AI writing settings that travel with every writing job:
// {"mode", "language", "command", "words", "section", "section_words", "role", "style"}, kept as
// the last choice under "article_start_script4". A map read from the store, the history or a
// keyword library keeps whatever keys it holds in their order; unknown keys are carried along.
namespace tarvik {

inline const QString aiWritingSettingsKey = QStringLiteral("article_start_script4");
inline const QString simpleMode = QStringLiteral("01");       // one piece of `words` characters
inline const QString professionalMode = QStringLiteral("02"); // `section` sections of `section_words`

// {"mode": "02", "language": "英语", "command": [], "words": 0, "section": 0, "section_words": 0}
Json defaultAiWritingSettings();
// The remembered map; nothing when none is kept (or what is kept is not a map).
std::optional<Json> readAiWritingSettings();
Json readAiWritingSettingsOrDefault();
void saveAiWritingSettings(const Json &settings);

// The prompt text of "ai.check": {key: value, ...} in the map's order, lists as [a, b], texts
// without quotes, null for a missing value. Nesting deeper than the settings ever do is cut to
// "…".
QString mapDisplayText(const Json &map);

// Field rules shared by the dialogs that edit the map.
// 模式: the mode after the 简单 / 专业 box was ticked or unticked.
QString modeAfterSimpleToggled(bool ticked);
QString modeAfterProfessionalToggled(bool ticked);
// 指令: one command per line, the text trimmed first, line ends made uniform, empty lines kept;
// an empty text gives no commands.
Json commandsFromText(const QString &text);
QString commandsText(const Json &commands);
// 字数, 章节数量, 章节长度: a whole number of at least 0, blanks around it ignored, empty = 0;
// nothing for anything else (letters, fractions, negative numbers, too large).
std::optional<qint64> parseLengthText(const QString &text);
// The refusal of the length field of `key` ("words", "section", "section_words").
QString lengthRefusal(const std::string &key);
// A length as its field shows it: empty unless above 0.
QString lengthText(const Json &value);

} // namespace tarvik
