#pragma once

#include "core/shell/card_list_page.h"

namespace tarvik {

// The SSH key pairs ("RSA密钥对"): add, rename, copy keys, delete.
class KeyPairListPage : public CardListPage {
  Q_OBJECT
public:
  explicit KeyPairListPage(QWidget *parent = nullptr);

  // The key pairs as the backend listed them, new ones last.
  PagedList *keyPairs() const { return list(); }

  // The "+" action, a tap on a card, and a card's menu entry 删除.
  QCoro::Task<void> addKeyPair();
  QCoro::Task<void> editKeyPair(qint64 id);
  QCoro::Task<bool> removeKeyPair(qint64 id);

private:
  QWidget *buildKeyPairCard(const Json &keyPair, QWidget *parent);
};

} // namespace tarvik
