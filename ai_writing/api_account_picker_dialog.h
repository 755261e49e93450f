#pragma once

#include "ai_writing/ai_account_pick.h"
#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace tarvik {

class AiAccountPickCard;
class CardGridView;
class RecordList;
class TextLabel;

// "请选择AI接口": the site-building accounts to tick (as many sites are built at once as accounts
// are ticked), each with buttons to add a further account of its provider or to set it up. Closes
// with {"select_ids", "select_gpt"} on 提交.
class ApiAccountPickerDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ApiAccountPickerDialog(QList<qint64> preselected, QWidget *parent = nullptr);

  // The accounts from "api.account.search" (type "web"); false after a failure (shown).
  QCoro::Task<bool> loadPickerAccounts();
  void submitAccountPicker();
  // The card's 新增 (a further account of its provider) and 设置 (or its veil).
  QCoro::Task<void> addAccount(Json account);
  QCoro::Task<void> editAccount(Json account, bool setUp);

  const AiAccountPick &pick() const { return m_pick; }
  // Tests.
  AiAccountPickCard *cardFor(qint64 id) const;
  QString countText() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void refresh();
  QWidget *buildCard(const Json &account, QWidget *parent);

  AiAccountPick m_pick;
  RecordList *m_source;
  CardGridView *m_grid;
  TextLabel *m_count;
  bool m_loaded = false;
};

// Opens the picker over the current page; its result, or nothing when it was closed otherwise.
QCoro::Task<std::optional<Json>> showApiAccountPickerDialog(QList<qint64> preselected);

} // namespace tarvik
