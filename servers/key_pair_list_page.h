#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// The SSH key pairs ("RSA密钥对"): add, rename, copy keys, delete.
class KeyPairListPage : public CardListPage {
  Q_OBJECT
public:
  explicit KeyPairListPage(QWidget *parent = nullptr);

  QCoro::Task<void> addKeyPair();
  QCoro::Task<void> editKeyPair(qint64 id);
  QCoro::Task<bool> removeKeyPair(qint64 id);

  PagedList *keyPairs() const { return list(); }

private:
  QWidget *buildKeyPairCard(const Json &keyPair, QWidget *parent);
};

} // namespace tarvik
