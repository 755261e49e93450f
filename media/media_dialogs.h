#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// The dialogs of the media area that other areas open. Each resolves to the dialog's result map,
// or nothing when it was closed.
namespace tarvik {

// "插入代码": {"group_ids", "every", "max"}.
QCoro::Task<std::optional<Json>> showInsertCodeOptionsDialog();
// "图库配图": {"album_ids", "every", "replace", "align"}; remembered for the next opening.
QCoro::Task<std::optional<Json>> showInsertImageOptionsDialog();
// "发布到网站": the publish setting (see media/publish_setting.h). `setting` is the one to edit (a
// copy: the caller's map stays as it is); nothing or an empty map starts a new one. With
// `scheduleRequired` the setting must publish on a daily schedule.
QCoro::Task<std::optional<Json>> showPublishToSitesDialog(Json setting = nullptr, bool scheduleRequired = false);

// Dialogs of higher areas that these dialogs open; the AI writing area fills them in when it
// registers. Empty ones are not offered.
struct MediaDialogHooks {
  // "翻译文章": {"api_name", "lan_from", "lan_to"}.
  std::function<QCoro::Task<std::optional<Json>>()> translationSettings;
  // The provider account editor for `account`: the saved account, a deletion result, or nothing.
  std::function<QCoro::Task<std::optional<Json>>(Json account)> editApiAccount;
};
MediaDialogHooks &mediaDialogHooks();

} // namespace tarvik
