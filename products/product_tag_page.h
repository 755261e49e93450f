#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class FlowLayout;
class PageFrame;

// The product tags ("/product/tag"): every tag as a chip that opens the product list of that tag.
class ProductTagPage : public QWidget {
  Q_OBJECT
public:
  explicit ProductTagPage(QWidget *parent = nullptr);

  QCoro::Task<void> load();
  QList<QWidget *> chips() const { return m_chips; }
  bool showsPlaceholder() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void rebuild();

  PageFrame *m_frame;
  QWidget *m_placeholder;
  QWidget *m_scroll;
  FlowLayout *m_flow;
  Json m_tags = Json::array();
  QList<QWidget *> m_chips;
  bool m_started = false;
};

} // namespace tarvik
