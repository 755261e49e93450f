/*
 * Builds, checks and stores the publish setting as JSON. openingPublishSetting gives the dialog's
 * start, reusing the last confirmed cron from the store. judgePublishSchedule validates the time
 * window, interval and daily maximum and returns a verdict without side effects.
 * checkPublishSchedule shows that verdict and applies any lowered maximum.
 * completeSubmittedSetting then fills in the title and clears unused web filters.
 * confirmPublishSetting stores the cron, stamps gid and stores the whole setting.
 */
#include "media/publish_setting.h"

#include "core/base/settings_store.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

namespace tarvik {

namespace {

// The last stamp handed out in this run, shared by every call to nextPublishStamp.
qint64 s_lastStamp = 0;

double numberOf(const Json &value, double fallback)
{
  // Numbers are used as they are and strings are parsed as field numbers; anything else, or an
  // unparsable string, gives the fallback.
  if (value.is_number())
    return value.get<double>();
  if (value.is_string())
    return parseFieldNumber(toQString(value.get<std::string>())).value_or(fallback);
  return fallback;
}

} // namespace

Json defaultPublishSetting()
{
  return Json{
      {"gid", 0},
      {"title", ""},
      {"one2more", false},
      {"only", true},
      {"web",
       {{"gid", 0},
        {"keyword", ""},
        {"check_all", false},
        {"check_ids", Json::array()},
        {"uncheck_ids", Json::array()}}},
      {"insert_img", Json::object()},
      {"insert_code", Json::object()},
      {"trans", Json::object()},
      {"cron", {{"open", false}, {"start_time", "00:00"}, {"end_time", "23:59"}, {"every", 3}, {"max", 10}}},
  };
}

Json openingPublishSetting(const Json &values, const SettingsStore *store)
{
  // A non-empty map is returned unchanged, even with missing keys; no defaults are merged in.
  if (values.is_object() && !values.empty())
    return values;
  Json setting = defaultPublishSetting();
  if (store) {
    const Json cron = store->readJson(QString::fromLatin1(kPublishCronKey), Json());
    // Only an object replaces the default cron; a missing or malformed stored value keeps it.
    if (cron.is_object())
      setting["cron"] = cron;
  }
  return setting;
}

bool isTimeText(const QString &text)
{
  // Anchored at the very ends: "$" alone would also pass a time followed by a line break.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([01]?\\d|2[0-3]):[0-5]\\d")));
  return pattern.match(text).hasMatch();
}

int timeTextToSeconds(const QString &text)
{
  const qsizetype colon = text.indexOf(u':');
  // Example: "9:05" gives 9 * 3600 + 5 * 60 = 32700.
  return text.left(colon).toInt() * 3600 + text.mid(colon + 1).toInt() * 60;
}

ScheduleVerdict judgePublishSchedule(const Json &setting)
{
  using Toast = ScheduleVerdict::Toast;
  const Json &cron = jsonAt(setting, "cron");
  const QString start = jsonText(jsonAt(cron, "start_time"));
  const QString end = jsonText(jsonAt(cron, "end_time"));
  if (!isTimeText(start))
    return {false, Toast::Notice, QStringLiteral("请输入正确的开始时间格式：00:00"), {}};
  if (!isTimeText(end))
    return {false, Toast::Notice, QStringLiteral("请输入正确的结束时间格式：23:59"), {}};
  // For 00:00 to 23:59 the window is 86340 seconds; an equal or earlier end gives zero or less and
  // fails.
  const int window = timeTextToSeconds(end) - timeTextToSeconds(start);
  if (window <= 0)
    return {false, Toast::Error, QStringLiteral("结束时间应该晚于开始时间"), {}};
  const double every = numberOf(jsonAt(cron, "every"), 0);
  // every is in minutes; the message shows the window in whole minutes as the largest allowed
  // interval.
  if (window < every * 60)
    return {false, Toast::Error, QStringLiteral("最少间隔时间请不要超过%1分钟").arg(window / 60), {}};
  // Example: a window of 86340 and every 3 give floor(86340 / 3 / 60) = 479 slots in a day.
  const double intervals = every > 0 ? std::floor(double(window) / every / 60) : 0;
  // Written as a negation so NaN fails too; every 0 or less lands here and fails without any
  // message.
  if (!(intervals >= 1))
    return {false, Toast::None, {}, {}};
  const qint64 n = qint64(intervals);
  // A day that publishes nothing is a mistake, not a schedule.
  const Json &maxValue = jsonAt(cron, "max");
  const std::optional<qint64> max =
      maxValue.is_string() ? dailyMaximumOf(jsonText(maxValue)) : jsonNumberToInt(maxValue);
  if (!max || *max < 1)
    return {false, Toast::Error, QStringLiteral("每天发布篇数不能小于1"), {}};
  // Too high a maximum still passes, but is lowered to the slot count: with 479 slots, a max of
  // 500 becomes 479, with a notice.
  if (*max > n)
    return {true, Toast::Notice,
            QStringLiteral("如果最少间隔%1分钟发1篇文章，那么最多发布数不能超过%2篇/天")
                .arg(formatFieldNumber(every))
                .arg(n),
            n};
  return {true, Toast::None, {}, {}};
}

bool checkPublishSchedule(Json &setting)
{
  const ScheduleVerdict verdict = judgePublishSchedule(setting);
  if (verdict.toast == ScheduleVerdict::Toast::Notice)
    showNoticeToast(verdict.message);
  else if (verdict.toast == ScheduleVerdict::Toast::Error)
    showErrorToast(verdict.message);
  if (verdict.loweredMax)
    setting["cron"]["max"] = *verdict.loweredMax;
  return verdict.passed;
}

std::optional<qint64> dailyMaximumOf(const QString &text)
{
  // An empty field means one article a day.
  if (text.isEmpty())
    return 1;
  // At most nine digits, so toLongLong cannot overflow; "0" matches but is then refused as below
  // 1.
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,9}")));
  if (!whole.match(text).hasMatch())
    return std::nullopt;
  const qint64 value = text.toLongLong();
  return value >= 1 ? std::optional<qint64>(value) : std::nullopt;
}

void completeSubmittedSetting(Json &setting, const std::function<int(int, int)> &randomBetween)
{
  // A name of blanks is no name.
  const QString title = jsonText(jsonAt(setting, "title")).trimmed();
  // The random number lies in 1000 to 9998; the default generator passes highest + 1 because
  // bounded excludes its upper end.
  setting["title"] = toStd(title.isEmpty() ? QStringLiteral("任务_%1").arg(randomBetween(1000, 9998)) : title);
  Json &web = setting["web"];
  // A missing or non-object web is replaced by an empty map so the keys below can be written.
  if (!web.is_object())
    web = Json::object();
  // Unless everything is chosen, the group and keyword filters are reset to 0 and "".
  if (!jsonBool(jsonAt(web, "check_all"))) {
    web["gid"] = 0;
    web["keyword"] = "";
  }
}

void completeSubmittedSetting(Json &setting)
{
  completeSubmittedSetting(
      setting, [](int lowest, int highest) { return int(QRandomGenerator::global()->bounded(lowest, highest + 1)); });
}

qint64 nextPublishStamp()
{
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  // Taking the larger of now and last + 1 gives distinct, increasing stamps even within one
  // microsecond or when the clock steps back.
  s_lastStamp = std::max<qint64>(qint64(now.count()), s_lastStamp + 1);
  return s_lastStamp;
}

void confirmPublishSetting(Json &setting, SettingsStore *store)
{
  // The cron is stored before gid changes; the whole setup is stored after, so it carries the new
  // stamp.
  if (store)
    store->writeJson(QString::fromLatin1(kPublishCronKey), jsonAt(setting, "cron"));
  setting["gid"] = nextPublishStamp();
  if (store)
    store->writeJson(QString::fromLatin1(kPublishSetupKey), setting);
}

} // namespace tarvik
