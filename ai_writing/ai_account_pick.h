#pragma once

#include "core/base/json.h"

#include <QList>

namespace tarvik {

// What the AI account picker holds, apart from its widgets: the listed site-building accounts,
// the ticked ids in the order they were ticked, and the ticked accounts' records.
class AiAccountPick {
public:
  explicit AiAccountPick(QList<qint64> preselected = {});

  // A fresh list: the ticked records follow it (in list order, each once). Ticked ids whose
  // account is no longer listed are dropped, so the ids handed back always match the records.
  void setAccounts(const Json &accounts);
  void setTicked(const Json &account, bool ticked);
  // An account edited elsewhere: the listed and the ticked copy take the new record.
  void replaceAccount(const Json &account);
  // A deleted account leaves the list and the selection.
  void forget(qint64 id);

  const Json &accounts() const { return m_accounts; }
  const QList<qint64> &selectedIds() const { return m_ids; }
  const Json &selectedAccounts() const { return m_selected; }
  bool isTicked(qint64 id) const { return m_ids.contains(id); }
  // {"select_ids": [...], "select_gpt": [...]}
  Json result() const;

private:
  Json m_accounts = Json::array();
  QList<qint64> m_ids;
  Json m_selected = Json::array();
};

} // namespace tarvik
