// One text message of the status stream folded into what a server card shows: any text folds
// without crashing, the gauges get finite values only (the load between 0 and 1), and what is
// shown can be drawn; a connection error afterwards leaves the gauges spinning.
//   build/tests/fuzz/fuzz_status -max_total_time=600

#include "servers/live_status_view.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tarvik;

namespace {

void check(bool condition)
{
  if (!condition)
    std::abort();
}

void checkShown(const LiveStatusView &view)
{
  for (const std::optional<double> &fraction : {view.loadFraction, view.cpuFraction, view.memoryFraction}) {
    if (!fraction)
      continue;
    check(std::isfinite(*fraction));
    check(!gaugePercentText(*fraction).isEmpty());
    isGaugeHigh(*fraction);
  }
  if (view.loadFraction) {
    check(*view.loadFraction >= 0 && *view.loadFraction <= 1);
    check(loadLabelFor(*view.loadFraction) == view.loadLabel);
  }
  check(view.hasLog || (view.logTitle.isEmpty() && view.logContent.isEmpty()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString message = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  // A bound panel, an unbound one, one still being installed, and a record without those keys.
  static const Json records[] = {
      Json{{"id", 1}, {"name", "10.0.0.1"}, {"port", 22}, {"password", "x"}, {"bt_status", 1}, {"panel_name", "bt"}},
      Json{{"id", 2}, {"name", "10.0.0.2"}, {"bt_status", 1}, {"panel_name", "aaPanel"}},
      Json{{"id", 3}, {"name", "10.0.0.3"}, {"bt_status", 0}, {"panel_name", "bt"}},
      Json::object(),
  };
  LiveStatusView view;
  for (const Json &record : records) {
    applyStatusMessage(view, message, record);
    checkShown(view);
    statusConnectionKey(record);
    serverDisplayName(record);
  }
  applyStatusError(view, message);
  check(!view.loadFraction && !view.cpuFraction && !view.memoryFraction);
  check(view.hasLog);
  return 0;
}
