/*
 * Holds the shape and text rules of the AI writing settings map. It covers the default map,
 * reading and writing it through the global settings store, and a bracketed display text built by
 * the mutually recursive mapText and valueText. It also covers parsing the command and length
 * fields. Without a store, reads give nothing and writes do nothing.
 */
#include "ai_writing/ai_writing_settings.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

#include <QStringList>
#include <limits>

namespace tarvik {

namespace {

// The settings are flat; a nested value is shown to this depth at most.
constexpr int kMaxShownDepth = 8;

// Declared ahead because mapText and valueText call each other.
QString valueText(const Json &value, int depth);

QString mapText(const Json &map, int depth)
{
  QStringList entries;
  for (auto it = map.begin(); it != map.end(); ++it)
    entries << QString::fromStdString(it.key()) + QStringLiteral(": ") + valueText(it.value(), depth + 1);
  return u'{' + entries.join(QStringLiteral(", ")) + u'}';
}

QString valueText(const Json &value, int depth)
{
  // Depth is 0 at the top map. Containers more than 8 levels down print as …, while scalars at any
  // depth still print.
  if ((value.is_object() || value.is_array()) && depth > kMaxShownDepth)
    return QStringLiteral("…");
  if (value.is_object())
    return mapText(value, depth);
  if (value.is_array()) {
    QStringList items;
    for (const Json &item : value)
      items << valueText(item, depth + 1);
    return u'[' + items.join(QStringLiteral(", ")) + u']';
  }
  // Strings print without quotes, so {"language": "英语"} shows as {language: 英语}.
  if (value.is_string())
    return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump()); // numbers, true, false, null
}

} // namespace

Json defaultAiWritingSettings()
{
  return Json{{"mode", toStd(professionalMode)},
              {"language", "英语"},
              {"command", Json::array()},
              {"words", 0},
              {"section", 0},
              {"section_words", 0}};
}

std::optional<Json> readAiWritingSettings()
{
  SettingsStore *store = GlobalState::settingsStore;
  if (!store)
    return std::nullopt;
  // A missing key reads as null, which the object check below turns into nothing.
  const Json stored = store->readJson(aiWritingSettingsKey, Json());
  if (!stored.is_object())
    return std::nullopt;
  return stored;
}

Json readAiWritingSettingsOrDefault()
{
  return readAiWritingSettings().value_or(defaultAiWritingSettings());
}

void saveAiWritingSettings(const Json &settings)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeJson(aiWritingSettingsKey, settings);
}

QString mapDisplayText(const Json &map)
{
  return valueText(map, 0);
}

QString modeAfterSimpleToggled(bool ticked)
{
  return ticked ? simpleMode : professionalMode;
}

QString modeAfterProfessionalToggled(bool ticked)
{
  return ticked ? professionalMode : simpleMode;
}

Json commandsFromText(const QString &text)
{
  // Trimming first drops blank lines at either end but keeps the inner ones: "a\r\n\r\nb" gives
  // ["a", "", "b"].
  QString uniform = text.trimmed();
  uniform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Lone carriage returns are replaced only after the pairs, so a \r\n never becomes two line
  // breaks.
  uniform.replace(u'\r', u'\n');
  Json commands = Json::array();
  if (uniform.isEmpty())
    return commands;
  for (const QString &line : uniform.split(u'\n'))
    commands.push_back(toStd(line));
  return commands;
}

QString commandsText(const Json &commands)
{
  QStringList lines;
  if (commands.is_array())
    for (const Json &command : commands)
      lines << jsonText(command);
  return lines.join(u'\n');
}

std::optional<qint64> parseLengthText(const QString &text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return 0;
  QStringView digits(trimmed);
  bool negative = false;
  // One leading sign is allowed: "+12" gives 12, while a bare sign gives nothing.
  if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
    negative = digits.front() == u'-';
    digits = digits.mid(1);
  }
  if (digits.isEmpty())
    return std::nullopt;
  qint64 value = 0;
  for (QChar c : digits) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
    // The test runs before multiplying, so the value grows only while value*10+digit fits in
    // qint64; "9223372036854775808" is refused.
    if (value > (std::numeric_limits<qint64>::max() - (c.unicode() - u'0')) / 10)
      return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  // A length below 0 means nothing to the writer: refused, "-0" aside.
  if (negative && value != 0)
    return std::nullopt;
  return value;
}

QString lengthRefusal(const std::string &key)
{
  // Only section and section_words have their own refusal; words and any other key share the plain
  // one.
  if (key == "section")
    return QStringLiteral("章节数量：应该输入正确的数字");
  if (key == "section_words")
    return QStringLiteral("章节长度：应该输入正确的数字");
  return QStringLiteral("请输入纯数字");
}

QString lengthText(const Json &value)
{
  // Zero and negatives show as an empty field, which parseLengthText reads back as 0.
  const qint64 number = jsonInt(value);
  return number > 0 ? QString::number(number) : QString();
}

} // namespace tarvik
