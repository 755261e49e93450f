#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace tarvik {

// What the lower half of a server card shows, folded from the status stream's events. Widget-free,
// so each rule can be checked without a screen.
struct LiveStatusView {
  // The log box: shown while `hasLog`; otherwise the host information is shown.
  bool hasLog = false;
  QString logTitle;
  QString logContent;
  // Gauge values; nothing means the gauge spins.
  std::optional<double> loadFraction;
  std::optional<double> cpuFraction;
  std::optional<double> memoryFraction;
  QString loadLabel = QStringLiteral("负载状态");
  QString memoryText = QStringLiteral("内存");
  bool panelBound = true;
};

// Folds one text message of the status stream into `view`. `record` is the card's server record
// (its `bt_status` and `panel_name` decide whether the panel banner may show). A message that is
// not a JSON object (or nests deeper than kMaxJsonDepth), or figures that give no finite fraction
// (a zero `max` or `memTotal`), leave the gauges spinning.
void applyStatusMessage(LiveStatusView &view, const QString &message, const Json &record);

// Folds a connection error into `view`: the log box shows the failure and the gauges spin (their
// last figures are no longer current); captions and the banner keep their last state.
void applyStatusError(LiveStatusView &view, const QString &errorText);
// The connection ended without an error: the gauges spin until figures come again.
void applyStatusDropped(LiveStatusView &view);

// The load label for a load fraction.
QString loadLabelFor(double loadFraction);
// The text inside a gauge: the fraction × 100 with one decimal and "%" (0.37 gives "37.0%").
QString gaugePercentText(double fraction);
// A gauge above 0.8 is drawn red.
bool isGaugeHigh(double fraction);

// The key whose change makes a card reconnect: `name`, `port` and `password` joined.
QString statusConnectionKey(const Json &record);
// The display name of a server: its alias when not empty, else its name.
QString serverDisplayName(const Json &record);

} // namespace tarvik
