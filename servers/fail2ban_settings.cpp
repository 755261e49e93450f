/*
 * Reads the fail2ban settings out of a server record with defaults filled in. Also checks and
 * normalizes the comma-separated port lists the user types.
 */
#include "servers/fail2ban_settings.h"

#include <QStringList>

namespace tarvik {

Json fail2banSettingsOf(const Json &record)
{
  const Json &stored = jsonAt(jsonAt(record, "config"), "fail2Ban");
  Json settings = stored.is_object() ? stored : Json::object();
  for (const char *key : {"status", "cc", "scan", "web_old", "web_new"})
    if (!settings.contains(key))
      settings[key] = false;
  const auto number = [&](const char *key, int fallback) {
    // A value that jsonInt reads as 0 takes the fallback; any other number is kept.
    if (jsonInt(jsonAt(settings, key)) == 0)
      settings[key] = fallback;
  };
  const auto ports = [&](const char *key) {
    if (jsonText(jsonAt(settings, key)).isEmpty())
      settings[key] = "80,443";
  };
  number("cc_max_try", 12);
  number("cc_find_time", 6);
  number("cc_band_time", 86400);
  ports("cc_port");
  number("scan_max_try", 12);
  number("scan_find_time", 6);
  number("scan_band_time", 86400);
  ports("scan_port");
  return settings;
}

PortListCheck checkPortList(const QString &text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return {QStringLiteral("请输入端口号"), {}};
  QStringList items;
  for (const QString &item : trimmed.split(QLatin1Char(','))) {
    const QString port = item.trimmed();
    bool isNumber = false;
    const int value = port.toInt(&isNumber);
    // Requires digits only, because toInt alone would also accept a sign such as "+80". An empty
    // item, as from "80,,443", fails here.
    const bool digitsOnly =
        !port.isEmpty() && std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly || !isNumber || value < 1 || value > 65535)
      return {QStringLiteral("端口号格式错误：请输入1到65535之间的数字，多个端口用英文逗号分隔"), {}};
    // Stored as the number reads, so " 80, 0443 " becomes "80,443".
    items.append(QString::number(value));
  }
  return {std::nullopt, items.join(QLatin1Char(','))};
}

} // namespace tarvik
