#pragma once

#include "core/base/json.h"

#include <QList>

namespace tarvik {

// The server list's selection: everything ticked (`checkAll`) with the ids unticked since, or the
// ids ticked one by one.
struct ServerSelection {
  bool checkAll = false;
  QList<qint64> checkIds;
  QList<qint64> uncheckIds;

  bool isTicked(qint64 id) const;
  void tick(qint64 id);
  void untick(qint64 id);
  // The 全选 box: ticked while everything is ticked and nothing was unticked since.
  bool allTicked() const { return checkAll && uncheckIds.isEmpty(); }
  void setAll(bool all);
  bool isEmpty() const { return !checkAll && checkIds.isEmpty() && uncheckIds.isEmpty(); }
  // Whether a bulk deletion takes the server with this id.
  bool selectsForDeletion(qint64 id) const;
};

} // namespace tarvik
