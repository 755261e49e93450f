#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tarvik {

class SitePicker;
class TextLabel;

// "请选择网站": websites chosen by group, by search and by ticking single sites, or every site of
// the group and search except some. Hands back the selection map (`gid`, `keyword`, `check_all`,
// `check_ids`, `uncheck_ids`). The search that counts is the one last run: text typed but not
// searched neither filters the list nor reaches the result.
class SiteSelectionDialog : public FormDialog {
  Q_OBJECT
public:
  // `selection`: the map to start from (nothing or empty: nothing chosen); never changed.
  explicit SiteSelectionDialog(const Json &selection, QWidget *parent = nullptr);

  qint64 countSelectedSites() const;
  void submitSiteSelection();

  SitePicker *picker() const { return m_picker; }
  QString countText() const;

private:
  void refresh();

  SitePicker *m_picker;
  TextLabel *m_count;
};

// Opens the dialog over the current page: the chosen selection map, or nothing when it was closed
// without 提交.
QCoro::Task<std::optional<Json>> showSiteSelectionDialog(std::optional<Json> selection);

} // namespace tarvik
