#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class CardGrid;
class PageFrame;

// The SSH key pairs ("RSA密钥对"): add, rename, copy keys, delete.
class KeyPairListPage : public QWidget {
  Q_OBJECT
public:
  explicit KeyPairListPage(QWidget *parent = nullptr);

  QCoro::Task<void> loadKeyPairs();
  QCoro::Task<void> addKeyPair();
  QCoro::Task<void> editKeyPair(qint64 id);
  QCoro::Task<void> removeKeyPair(qint64 id);

  const Json &keyPairs() const { return m_keyPairs; }
  QList<QWidget *> cards() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void render();
  QWidget *buildKeyPairCard(const Json &keyPair);
  Json findKeyPair(qint64 id) const;

  PageFrame *m_frame;
  Json m_keyPairs = Json::array();
  CardGrid *m_grid = nullptr;
  bool m_loaded = false;
};

} // namespace tarvik
