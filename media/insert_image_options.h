#pragma once

#include "core/base/json.h"

#include <optional>

// The insert-image options ({"album_ids", "every", "replace", "align"}) and where their images come
// from: albums of the local library (positive ids) or an AI image account (one entry, minus its
// id). Pure logic, no widgets.
namespace tarvik {

class SettingsStore;

inline constexpr const char *kInsertImageKey = "article_insert_img"; // the options last inserted with
inline constexpr const char *kImageSourceKey = "image_select_gpt";   // {id, name} of their source

Json defaultInsertImageOptions();
// The remembered options (or the defaults), each key in its place and of its type.
Json storedInsertImageOptions(const SettingsStore *store);
// The local library as a source entry: {"id": 0, "name": "使用本地图库"}.
Json localImageSource();
// An image account as a source entry: the account with `title` = name, " - " and alias (when any).
Json imageSourceEntry(const Json &account);

struct ImageSourceChoice {
  Json sources;  // the local library, then the accounts
  Json chosen;   // one of the entries
  Json albumIds; // what stays ticked
};
// The source and ticks a new opening shows. `accounts` and `albums` are the answers' lists, or
// nothing when their request failed. A remembered account that is listed and ready stays chosen
// with its entry; otherwise the local library is chosen, and the remembered albums that are still
// listed stay ticked.
ImageSourceChoice restoreImageSource(const Json &albumIds, const Json &remembered, const std::optional<Json> &accounts,
                                     const std::optional<Json> &albums);

} // namespace tarvik
