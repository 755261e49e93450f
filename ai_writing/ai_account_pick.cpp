/*
 * Tracks the picker's selection. m_ids holds the ticked ids, m_selected the matching records and
 * m_accounts the listed records. setAccounts prunes both selection members against a new list,
 * while setTicked and forget keep them in step. result() hands the ids and records back together.
 */
#include "ai_writing/ai_account_pick.h"

namespace tarvik {

namespace {

qint64 idOf(const Json &account)
{
  // A record without a usable id reads as -1.
  return jsonInt(jsonAt(account, "id"), -1);
}

} // namespace

AiAccountPick::AiAccountPick(QList<qint64> preselected)
{
  // Duplicates in the preselection are kept once, at their first position.
  for (qint64 id : preselected)
    if (!m_ids.contains(id))
      m_ids.append(id);
}

void AiAccountPick::setAccounts(const Json &accounts)
{
  m_accounts = Json::array();
  m_selected = Json::array();
  QList<qint64> listed;
  if (accounts.is_array()) {
    for (const Json &account : accounts) {
      const qint64 id = idOf(account);
      // Non-objects and repeated ids are skipped, so the first record of an id is the one listed.
      if (!account.is_object() || listed.contains(id))
        continue;
      listed.append(id);
      m_accounts.push_back(account);
      // Here m_selected follows list order. m_ids is then rebuilt from it, so preselected [5, 3]
      // with a list [3, 5, 9] ends as ids [3, 5].
      if (m_ids.contains(id))
        m_selected.push_back(account);
    }
  }
  QList<qint64> kept;
  for (const Json &account : m_selected)
    kept.append(idOf(account));
  m_ids = kept;
}

void AiAccountPick::setTicked(const Json &account, bool ticked)
{
  const qint64 id = idOf(account);
  // Ticking an id that is already ticked, or unticking one that is not, changes nothing, so no id
  // enters twice.
  if (ticked == m_ids.contains(id))
    return;
  if (ticked) {
    m_ids.append(id);
    m_selected.push_back(account);
    return;
  }
  m_ids.removeAll(id);
  for (auto it = m_selected.begin(); it != m_selected.end(); ++it) {
    if (idOf(*it) == id) {
      m_selected.erase(it);
      break;
    }
  }
}

void AiAccountPick::replaceAccount(const Json &account)
{
  const qint64 id = idOf(account);
  // Both copies are replaced, so result() carries the edited record for a ticked account.
  for (Json *list : {&m_accounts, &m_selected})
    for (Json &entry : *list)
      if (idOf(entry) == id)
        entry = account;
}

void AiAccountPick::forget(qint64 id)
{
  // A stub holding only the id is enough, because unticking matches by id alone.
  setTicked(Json{{"id", id}}, false);
  for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
    if (idOf(*it) == id) {
      m_accounts.erase(it);
      break;
    }
  }
}

Json AiAccountPick::result() const
{
  Json ids = Json::array();
  for (qint64 id : m_ids)
    ids.push_back(id);
  return Json{{"select_ids", ids}, {"select_gpt", m_selected}};
}

} // namespace tarvik
