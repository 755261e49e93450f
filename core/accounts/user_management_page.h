#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QGridLayout;

namespace tarvik {

class PageFrame;

// What the page keeps while it is shown: the last loaded accounts and the add form's entries,
// which stay filled in between two additions.
struct UserManagementPageState {
  Json accounts = Json::array();
  Json newAccount{{"id", 0}, {"username", ""}, {"password", ""}};
};

// Route "/setting/admin": the backend's administrator accounts as cards; add, edit, and the
// log-out.
class UserManagementPage : public QWidget {
  Q_OBJECT
public:
  explicit UserManagementPage(QWidget *parent = nullptr);

  QCoro::Task<bool> loadAdmins();
  QCoro::Task<void> addAccount();
  QCoro::Task<void> editAccount(int index);
  QCoro::Task<void> confirmLogOut();

  // The password an edit form starts with: the stored one decrypted with the session key, or
  // empty when it does not decrypt (the user then types a new one).
  static QString editablePassword(const Json &account);

  // Tests.
  const UserManagementPageState &state() const { return m_state; }
  QList<QWidget *> cards() const { return m_cards; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QCoro::Task<void> open();
  QCoro::Task<void> runDialog(Json account, bool isNew);
  void redraw();
  void placeCards();
  UserManagementPageState m_state;
  PageFrame *m_frame;
  QWidget *m_grid;
  QGridLayout *m_gridLayout;
  QList<QWidget *> m_cards;
  int m_columns = 0;
};

} // namespace tarvik
