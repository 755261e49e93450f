#pragma once

#include "core/base/json.h"

#include <QString>
#include <functional>
#include <optional>

// A publish setting: to which websites articles go, how, with which additions and on which daily
// schedule. The publish-to-websites dialog builds it; the article pages, the AI writing dialogs and
// the keyword libraries send it on as JSON text. Pure logic, no widgets.
namespace tarvik {

class SettingsStore;

// Settings keys.
inline constexpr const char *kPublishCronKey = "publish_article_cron2";  // the `cron` last confirmed
inline constexpr const char *kPublishSetupKey = "article_publish_setup"; // the whole setting last confirmed

// A new setting: gid, title, one2more, only, web {gid, keyword, check_all, check_ids, uncheck_ids},
// insert_img, insert_code, trans, cron {open, start_time, end_time, every, max}, in this order.
Json defaultPublishSetting();
// What the dialog starts from: `values` when it is a non-empty map (a copy), else the default with
// the remembered `cron` of `store` (when there is one).
Json openingPublishSetting(const Json &values, const SettingsStore *store);

// "H:MM" or "HH:MM", hours 0-23, the whole text.
bool isTimeText(const QString &text);
// hour * 3600 + minutes * 60 of a time text that matches.
int timeTextToSeconds(const QString &text);

// The verdict on a schedule: whether it may be used, the message to show (a notice or an error),
// and the `max` it lowered to.
struct ScheduleVerdict {
  enum class Toast { None, Notice, Error };
  bool passed = false;
  Toast toast = Toast::None;
  QString message;
  std::optional<qint64> loweredMax;
};
// Judges the `cron` of `setting` whether or not it is open; changes nothing.
ScheduleVerdict judgePublishSchedule(const Json &setting);
// Judges, shows the verdict's message and applies the lowered `max`; true when the schedule may be
// used.
bool checkPublishSchedule(Json &setting);

// A whole number of at least 1 for the daily maximum: empty text is 1; nothing for anything else.
std::optional<qint64> dailyMaximumOf(const QString &text);

// At 提交: the title loses the blanks around it, and an empty one becomes "任务_" and a number
// from `randomBetween(1000, 9998)`; a choice
// that is not "everything" drops its group and search.
void completeSubmittedSetting(Json &setting, const std::function<int(int lowest, int highest)> &randomBetween);
void completeSubmittedSetting(Json &setting);
// At confirmation: remembers the `cron`, stamps `gid` (microseconds since 1970, always later than
// the last stamp handed out) and remembers the whole setting.
void confirmPublishSetting(Json &setting, SettingsStore *store);
// A stamp in microseconds since 1970, strictly later than every earlier one of this run.
qint64 nextPublishStamp();

} // namespace tarvik
