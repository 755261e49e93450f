#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class FlowLayout;
class PlaceholderScrollArea;

// The product tags ("/product/tag"): every tag as a chip that opens the product list of that tag.
class ProductTagPage : public FramedPage {
  Q_OBJECT
public:
  explicit ProductTagPage(QWidget *parent = nullptr);

  QCoro::Task<void> load();
  QList<QWidget *> chips() const { return m_chips; }
  bool showsPlaceholder() const;

protected:
  void firstShown() override;

private:
  void rebuild();

  PlaceholderScrollArea *m_body;
  FlowLayout *m_flow;
  Json m_tags = Json::array();
  QList<QWidget *> m_chips;
};

} // namespace tarvik
