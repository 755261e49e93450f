#include "standin_backend/server_status.h"

#include "standin_backend/clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <cmath>

namespace standin {

namespace {

// Gives the empty text when the file cannot be opened, so every reader parses nothing and ends
// with zeros or its own fallback.
QString readProcFile(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

// MemTotal and MemAvailable of /proc/meminfo, in MB.
std::pair<qint64, qint64> memoryMb()
{
  qint64 total = 0;
  qint64 available = 0;
  const QStringList lines = readProcFile(QStringLiteral("/proc/meminfo")).split(QLatin1Char('\n'));
  for (const QString &line : lines) {
    // simplified collapses the column padding, so a line splits into name, number and unit. The kB
    // value divided by 1024 gives whole MB: 16318480 kB gives 15936.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    if (parts.size() < 2)
      continue;
    if (parts[0] == u"MemTotal:")
      total = parts[1].toLongLong() / 1024;
    else if (parts[0] == u"MemAvailable:")
      available = parts[1].toLongLong() / 1024;
  }
  return {total, available};
}

double loadAverage()
{
  return readProcFile(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 0).toDouble();
}

// The CPU usage in percent since the previous reading (since boot at the first one). Readings less
// than half a second apart give the previous figure, so several clients see one series.
double cpuPercent()
{
  struct Sample {
    qint64 busy = 0;
    qint64 all = 0;
  };
  static Sample previous;
  static double lastPercent = 0;
  static QElapsedTimer clock;
  // Within 500 ms of the last sample the cached figure comes back, so the counters are only
  // compared over at least half a second.
  if (clock.isValid() && clock.elapsed() < 500)
    return lastPercent;
  clock.start();
  const QString first = readProcFile(QStringLiteral("/proc/stat")).section(QLatin1Char('\n'), 0, 0);
  const QStringList fields = first.simplified().split(QLatin1Char(' '));
  if (fields.size() < 5 || fields[0] != u"cpu")
    return lastPercent;
  Sample sample;
  // Sums at most the first eight counters after "cpu". Fields 4 and 5 (idle and iowait) count
  // toward all but not toward busy.
  for (int i = 1; i < fields.size() && i <= 8; ++i) {
    const qint64 value = fields[i].toLongLong();
    sample.all += value;
    if (i != 4 && i != 5) // idle and iowait
      sample.busy += value;
  }
  // Example: busy rising by 300 while all rises by 1200 gives 25%. On the first call previous is
  // zero, so the figure covers the time since boot. A zero difference keeps the last figure.
  const qint64 all = sample.all - previous.all;
  if (all > 0)
    lastPercent = 100.0 * double(sample.busy - previous.busy) / double(all);
  previous = sample;
  return lastPercent;
}

double oneDecimal(double value)
{
  return std::round(value * 10) / 10;
}

} // namespace

bool isThisMachine(const QString &serverName)
{
  return serverName == u"127.0.0.1" || serverName.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

MachineFacts thisMachine()
{
  MachineFacts facts;
  facts.cores = std::max(1, QThread::idealThreadCount());
  // Rounds MB to GB and never goes below 1: 15936 MB gives 16, and an unreadable meminfo (0) gives
  // 1.
  facts.memoryGb = std::max<qint64>(1, std::llround(double(memoryMb().first) / 1024.0));
  const QStringList lines = readProcFile(QStringLiteral("/etc/os-release")).split(QLatin1Char('\n'));
  for (const QString &line : lines)
    if (line.startsWith(u"PRETTY_NAME="))
      facts.os = line.mid(12).remove(QLatin1Char('"'));
  if (facts.os.isEmpty())
    facts.os = QStringLiteral("Linux");
  return facts;
}

nlohmann::ordered_json systemFigures(const QString &serverName, int cores, int memoryGb, bool panelAuthed)
{
  cores = std::max(1, cores);
  double cpu = 0;
  qint64 memTotal = 0;
  qint64 memUsed = 0;
  double load = 0;
  if (isThisMachine(serverName)) {
    cpu = cpuPercent();
    const auto [total, available] = memoryMb();
    memTotal = total;
    // Used memory is total minus available, both in MB, so memory the kernel can reclaim counts as
    // free.
    memUsed = total - available;
    load = loadAverage();
  } else {
    // A slow wave per server, offset by its name, with a little jitter.
    const double t = double(nowMs()) / 1000.0;
    // The hash modulo 628, divided by 100, gives a phase of 0.00 to 6.27, about one full turn of
    // the sine, so differently named servers peak at different times.
    const double phase = double(qHash(serverName) % 628) / 100.0;
    const double wave = (std::sin(t / 9.0 + phase) + 1) / 2;
    const double jitter = std::sin(t * 1.7 + phase * 3) * 4;
    // wave runs from 0 to 1 and back over about 57 s (2π × 9). cpu is 8 plus 0 to 55, plus up to
    // ±4 of jitter, clamped to 1 to 99: wave 0.5 with no jitter gives 35.5.
    cpu = std::clamp(8 + wave * 55 + jitter, 1.0, 99.0);
    // Reports 180 MB less than the whole GB count: 8 GB gives 8012 MB. Used memory swings between
    // 35% and 60% of that over about 251 s (2π × 40).
    memTotal = qint64(memoryGb) * 1024 - 180;
    memUsed = qint64(double(memTotal) * (0.35 + 0.25 * (std::sin(t / 40.0 + phase) + 1) / 2));
    // With 4 cores load runs from 0.8 to 4.8, plus jitter of ±0.2. It is clamped at 0 when it is
    // sent.
    load = cores * 2 * (0.1 + wave * 0.5) + jitter / 20;
  }
  // With 4 cores the answer gives max 8, limit 4 and safe 3.
  const double loadMax = cores * 2;
  return nlohmann::ordered_json{
      {"cpu", {oneDecimal(cpu), cores}},
      {"mem", {{"memRealUsed", memUsed}, {"memTotal", memTotal}}},
      {"load", {{"one", oneDecimal(std::max(0.0, load))}, {"max", loadMax}, {"limit", cores}, {"safe", cores * 0.75}}},
      {"bt_authed", panelAuthed},
  };
}

QString installLog(qint64 elapsed, int total)
{
  static const char *const steps[] = {
      "正在连接服务器...", "检测系统环境...", "下载宝塔面板安装包...", "安装依赖软件包...",
      "安装宝塔面板...",   "配置面板接口...", "启动面板服务...",
  };
  const int count = int(sizeof(steps) / sizeof(steps[0]));
  // Shown steps grow linearly with elapsed/total, and the +1 shows the first step at once.
  // Example: 30 of 60 s with 7 steps gives 30*7/60 = 3, plus 1, so 4 lines. The clamp keeps 1 to 7
  // past the end, and max(1, total) guards a total of 0.
  const int done = std::clamp(int(elapsed * count / std::max(1, total)) + 1, 1, count);
  QStringList lines;
  for (int i = 0; i < done; ++i)
    lines.append(QString::fromUtf8(steps[i]));
  return lines.join(QLatin1Char('\n'));
}

} // namespace standin
