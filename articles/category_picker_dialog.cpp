/*
 * A dialog with a search field above a category tree held in a stacked widget. The search text is
 * stored on every change but sent only when the search field triggers loadPickerCategories. A
 * generation counter drops answers that a later search has overtaken. A tap finds the entry by key
 * and closes the dialog with it. showArticleCategoryPickerDialog creates the dialog and starts its
 * first load through showLoadingDialog.
 */
#include "articles/category_picker_dialog.h"

#include "articles/category_tree_view.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/overlay.h"
#include "core/controls/search_field.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QPointer>
#include <QStackedWidget>

namespace tarvik {

namespace {

constexpr int kWidth = 320;
constexpr int kTreeHeight = 400;

} // namespace

ArticleCategoryPickerDialog::ArticleCategoryPickerDialog(QWidget *parent)
    : FormDialog(QStringLiteral("选择文章分类"), Json::object(), parent)
{
  setKeepsEdits(false); // a picker: a search or a choice is not typed work
  m_search = new TextInputField(QStringLiteral("搜索分类..."));
  // Typing alone sends no request; the text waits for the next search.
  m_search->setOnChanged([this](const QString &text) { m_searchText = text; });
  tarvik::searchField(
      m_search, [this] { searchPickerCategories(); },
      {.width = kWidth, .padding = QMargins(15, 12, 8, 12), .iconSize = 17, .iconColor = Colors::black54});
  contentLayout()->addWidget(m_search);
  contentLayout()->addSpacing(15);

  m_area = new QStackedWidget;
  m_area->setFixedSize(kWidth, kTreeHeight);
  m_tree = new CategoryTreeView;
  // A tap closes the picker, so no highlight is needed.
  m_tree->setHighlights(false);
  connect(m_tree, &CategoryTreeView::nodeTapped, this, &ArticleCategoryPickerDialog::pickCategoryNode);
  m_empty = new EmptyPlaceholder(QStringLiteral("暂无分类"));
  m_area->addWidget(m_empty);
  m_area->addWidget(m_tree);
  contentLayout()->addWidget(m_area);
}

bool ArticleCategoryPickerDialog::showsTree() const
{
  return m_area->currentWidget() == m_tree;
}

QCoro::Task<bool> ArticleCategoryPickerDialog::loadPickerCategories()
{
  QPointer<ArticleCategoryPickerDialog> self(this);
  // The generation numbers each search; only the answer to the latest one is shown.
  const quint64 generation = ++m_generation;
  BusyScope spinner;
  const Json answer = co_await searchArticleCategories(m_searchText);
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return false;
  }
  // An answer overtaken by a later search changes nothing.
  if (!self || self->m_generation != generation)
    co_return true;
  const Json &list = jsonAt(answer, "cate_list");
  self->m_categories = list.is_array() ? list : Json::array();
  self->showCategories();
  co_return true;
}

void ArticleCategoryPickerDialog::searchPickerCategories()
{
  // The task's result is not used; a failure already shows its own toast.
  loadPickerCategories();
}

void ArticleCategoryPickerDialog::showCategories()
{
  m_tree->setEntries(m_categories);
  // Any category at all is shown, also a single one.
  m_area->setCurrentWidget(m_tree->topLevelItemCount() > 0 ? static_cast<QWidget *>(m_tree) : m_empty);
}

void ArticleCategoryPickerDialog::pickCategoryNode(const QString &key)
{
  // A second tap after the dialog has finished is ignored.
  if (isDone())
    return;
  // The first entry with the key wins; a key that is not in the list leaves the dialog open.
  for (const Json &entry : m_categories) {
    if (jsonText(jsonAt(entry, "uni_key")) == key) {
      done(entry);
      return;
    }
  }
}

QCoro::Task<std::optional<Json>> showArticleCategoryPickerDialog()
{
  auto *dialog = new ArticleCategoryPickerDialog;
  // The first load starts inside showLoadingDialog's callback.
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->loadPickerCategories(); });
}

} // namespace tarvik
