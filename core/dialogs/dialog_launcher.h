#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QMargins>
#include <functional>
#include <optional>

class QWidget;

namespace tarvik {

struct ListPickerOptions {
  std::optional<Json> value; // id of the item shown selected
  int width = 320;
  int height = 260;
  std::function<QCoro::Task<bool>(QString key)> onDelete; // true when the item was deleted
};

struct DialogLauncher {
  static inline const QMargins dialogTitlePadding{25, 15, 5, 15};
  static inline const QMargins dialogContentPadding{25, 0, 25, 25};

  // The tapped item map, or nothing.
  static QCoro::Task<std::optional<Json>> showListPickerDialog(const QString &title, QWidget *emptyPlaceholder,
                                                               const Json &items, ListPickerOptions options);
  static QCoro::Task<std::optional<Json>> showListPickerDialog(const QString &title, QWidget *emptyPlaceholder,
                                                               const Json &items);
  // {"value": name}, {"is_del": true} or nothing.
  static QCoro::Task<std::optional<Json>> showNameEditDialog(const QString &kind, const QString &value);
  static QCoro::Task<std::optional<Json>> showNameEditDialog(const QString &kind);
};

} // namespace tarvik
