#pragma once

#include "ai_writing/account_display.h"
#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>
#include <QHash>

namespace tarvik {

class ApiAccountCard;
class CardGridView;
class PageFrame;
class PagedList;

// "接口设置": every AI provider account the backend keeps, as cards in three sections (text
// generation, image generation, translation). Accounts are set up, added, changed and deleted in
// the account editor; the list here takes what the editor saved.
class ApiSettingsPage : public FramedPage {
  Q_OBJECT
public:
  explicit ApiSettingsPage(QWidget *parent = nullptr);

  // The veil of an account not set up yet: after a save or deletion the accounts load again.
  QCoro::Task<void> setUpAccount(Json account);
  // A further account of the same provider; the saved one goes last in its section.
  QCoro::Task<void> addAccount(Json account);
  // The saved account takes the card's place; a deletion loads the accounts again.
  QCoro::Task<void> editAccount(Json account);

  // Tests.
  PagedList *accounts() const { return m_accounts; }
  CardGridView *sectionGrid(AccountSection section) const { return m_grids.value(section); }
  QList<ApiAccountCard *> cards(AccountSection section) const;

protected:
  void firstShown() override;

private:
  QWidget *buildBody();
  QWidget *buildCard(const Json &account, QWidget *parent);
  PagedList *m_accounts;
  QHash<AccountSection, CardGridView *> m_grids;
  ActionGate m_editor; // one editor at a time
};

} // namespace tarvik
