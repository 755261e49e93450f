/*
 * Folds the server status stream into a LiveStatusView without touching widgets. Each text message
 * resets the log box and the three gauges, then fills them again from the message's `system`
 * object. That object holds either a panel log (`msg`) or figures for CPU, memory and load. Errors
 * and drops only clear the gauges, while captions and `panelBound` keep their last values until
 * figures come again. Small helpers turn a fraction into its label, gauge text and colour rule,
 * and derive a card's reconnect key and display name.
 */
#include "servers/live_status_view.h"

#include <cmath>

namespace tarvik {

namespace {

// A number of the stream: JSON numbers, and numeric texts for panels that send them quoted.
std::optional<double> numberOf(const Json &value)
{
  if (value.is_number())
    return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    // Surrounding spaces are trimmed, so " 12.5 " reads as 12.5; text that does not parse gives
    // nothing.
    const double number = toQString(value.get<std::string>()).trimmed().toDouble(&ok);
    if (ok)
      return number;
  }
  return std::nullopt;
}

std::optional<double> finite(double value)
{
  // Infinite and NaN results count as no figure, so the gauge keeps spinning.
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

void clearGauges(LiveStatusView &view)
{
  view.loadFraction.reset();
  view.cpuFraction.reset();
  view.memoryFraction.reset();
}

// Rounds to the nearest whole number, halves away from zero.
double roundHalfAway(double value)
{
  return std::round(value);
}

void applyFigures(LiveStatusView &view, const Json &system)
{
  const Json &cpu = jsonAt(system, "cpu");
  // The first entry of `cpu` is a percent: 37 gives a fraction of 0.37.
  if (cpu.is_array() && !cpu.empty())
    if (const auto usage = numberOf(cpu.front()))
      view.cpuFraction = finite(*usage * 0.01);

  const Json &mem = jsonAt(system, "mem");
  const auto used = numberOf(jsonAt(mem, "memRealUsed"));
  const auto total = numberOf(jsonAt(mem, "memTotal"));
  // A zero total gives no fraction: the gauge keeps spinning and its caption keeps its last text.
  if (used && total && *total != 0) {
    // Memory is rounded to whole permille: 1536 used of 4096 gives 375, so a fraction of 0.375.
    if (const auto permille = finite(roundHalfAway(*used / *total * 1000))) {
      view.memoryFraction = *permille * 0.001;
      view.memoryText = jsonText(jsonAt(mem, "memRealUsed")) + QLatin1Char('/') + jsonText(jsonAt(mem, "memTotal")) +
                        QStringLiteral("(MB)");
    }
  }

  const Json &load = jsonAt(system, "load");
  const auto one = numberOf(jsonAt(load, "one"));
  const auto max = numberOf(jsonAt(load, "max"));
  if (one && max && *max != 0) {
    if (const auto percent = finite(roundHalfAway(*one / *max * 100))) {
      // Load is rounded to whole percent and held within 0..1. For example, one 1.2 of max 4 gives
      // 30, so 0.3; one 5 of max 4 gives 125, capped at 1.0.
      const double fraction = *percent > 100 ? 1.0 : std::max(0.0, *percent * 0.01);
      view.loadFraction = fraction;
      view.loadLabel = loadLabelFor(fraction);
    }
  }

  const Json &authed = jsonAt(system, "bt_authed");
  // Anything but a JSON true counts as not bound.
  view.panelBound = authed.is_boolean() && authed.get<bool>();
}

} // namespace

void applyStatusMessage(LiveStatusView &view, const QString &message, const Json &record)
{
  // Bounded: a message nesting deeper than any real one would be shown (dumped) recursively.
  Json decoded = parseJson(message.toUtf8());
  if (!decoded.is_object())
    decoded = Json::object();

  const Json &logs = jsonAt(decoded, "logs");
  view.hasLog = logs.is_object() && !logs.empty();
  view.logTitle = view.hasLog ? jsonText(jsonAt(logs, "title")) : QString();
  view.logContent = view.hasLog ? jsonText(jsonAt(logs, "content")) : QString();
  // Every message first clears the gauges, so a figure missing from this message leaves its gauge
  // spinning; the captions keep their last text.
  clearGauges(view);

  // Without `system`, the banner flag also keeps its previous value.
  if (!decoded.contains("system"))
    return;
  const Json &system = decoded["system"];
  if (system.is_object() && system.contains("msg")) {
    view.hasLog = true;
    view.logTitle = QStringLiteral("宝塔日志");
    view.logContent = jsonText(system["msg"]);
  } else if (system.is_object()) {
    applyFigures(view, system);
  }
  // A server whose `bt_status` is 0, or whose panel is not "bt", never shows the banner. A missing
  // status falls back to -2, which does not count as 0.
  if (jsonInt(jsonAt(record, "bt_status"), -2) == 0 || jsonText(jsonAt(record, "panel_name")) != u"bt")
    view.panelBound = true;
}

void applyStatusError(LiveStatusView &view, const QString &errorText)
{
  view.hasLog = true;
  view.logTitle = QStringLiteral("连接失败01");
  view.logContent = QStringLiteral("正在尝试重新连接，") + errorText;
  applyStatusDropped(view);
}

void applyStatusDropped(LiveStatusView &view)
{
  clearGauges(view);
}

QString loadLabelFor(double loadFraction)
{
  // Compared in whole percent, as the fraction was made from them: 0.3 and 0.9 are exact there.
  const double percent = std::round(loadFraction * 100);
  // For example, 0.85 gives 85 and "运行缓慢"; exactly 0.3 gives 30, which is not above 30, so it
  // gives "运行流畅".
  if (percent > 90)
    return QStringLiteral("运行阻塞");
  if (percent > 80)
    return QStringLiteral("运行缓慢");
  if (percent > 30)
    return QStringLiteral("运行正常");
  return QStringLiteral("运行流畅");
}

QString gaugePercentText(double fraction)
{
  return QString::number(fraction * 100, 'f', 1) + QLatin1Char('%');
}

bool isGaugeHigh(double fraction)
{
  // Exactly 0.8 is not high.
  return fraction > 0.8;
}

QString statusConnectionKey(const Json &record)
{
  return jsonText(jsonAt(record, "name")) + jsonText(jsonAt(record, "port")) + jsonText(jsonAt(record, "password"));
}

QString serverDisplayName(const Json &record)
{
  const QString alias = jsonText(jsonAt(record, "alias"));
  return alias.isEmpty() ? jsonText(jsonAt(record, "name")) : alias;
}

} // namespace tarvik
