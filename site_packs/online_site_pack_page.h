#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>
#include <QList>

class QVBoxLayout;

namespace tarvik {

class CardGridView;
class PageFrame;
class PagedList;

// The page of route "/app_list": every online site pack, page by page as the list scrolls,
// filtered by the ticked categories; a tap on a pack opens its install page.
class OnlineSitePackPage : public FramedPage {
  Q_OBJECT
public:
  explicit OnlineSitePackPage(QWidget *parent = nullptr);

  // The categories and the first page; once, when first shown.
  QCoro::Task<void> loadCatalogue();
  // A category's box changed: the list starts again from page 1 of the new filter.
  void toggleCategory(const Json &category, bool ticked);

  const Json &categories() const { return m_categories; }
  const QList<qint64> &selectedCategoryIds() const { return m_selectedCategoryIds; }
  PagedList *packs() const { return m_packs; }
  CardGridView *grid() const { return m_grid; }
  QWidget *categoryPanel() const { return m_panel; }

protected:
  void firstShown() override;

private:
  void buildCategoryPanel();

  Json m_categories = Json::array();
  QList<qint64> m_selectedCategoryIds;
  PagedList *m_packs;
  CardGridView *m_grid;
  QWidget *m_panel;
  QVBoxLayout *m_panelColumn;
};

} // namespace tarvik
