#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// Route "/setting/admin": the backend's administrator accounts as cards; add, edit, and the
// log-out. The add form's entries stay filled in between two additions while the page lives.
class UserManagementPage : public CardListPage {
  Q_OBJECT
public:
  explicit UserManagementPage(QWidget *parent = nullptr);

  QCoro::Task<void> addAccount();
  QCoro::Task<void> editAccount(qint64 id);
  QCoro::Task<void> confirmLogOut();

  // The password an edit form starts with: the stored one decrypted with the session key, or
  // empty when it does not decrypt (the user then types a new one).
  static QString editablePassword(const Json &account);

  PagedList *accounts() const { return list(); }

private:
  QCoro::Task<void> runDialog(Json account, bool isNew);
  QWidget *buildAccountCard(const Json &account, QWidget *parent);

  Json m_newAccount{{"id", 0}, {"username", ""}, {"password", ""}};
};

} // namespace tarvik
