/*
 * Registers the article library's three routes. Before that, it fills the AI writing links so
 * those dialogs can choose categories and open the article editor through this module.
 */
#include "articles/register.h"

#include "ai_writing/ai_writing_links.h"
#include "articles/article_edit_page.h"
#include "articles/article_list_page.h"
#include "articles/category_choice_view.h"
#include "articles/category_page.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"

namespace tarvik {

namespace {

// Gives the AI writing dialogs a CategoryChoiceView that starts from `choice` and passes its whole
// current choice to onChanged on each change. The connection's context is the view itself, so it
// ends when the view is deleted.
QWidget *categoryChoiceForWriting(Json choice, std::function<void(Json)> onChanged)
{
  auto *view = new CategoryChoiceView;
  view->setAddLink(QStringLiteral("添加分类"), QStringLiteral("添加文章分类"));
  view->setChoice(choice);
  QObject::connect(view, &CategoryChoiceView::changed, view,
                   [view, onChanged = std::move(onChanged)] { onChanged(view->choice()); });
  return view;
}

} // namespace

// The AI writing dialogs pick categories and open the editor through the article library.
void linkAiWritingToArticles()
{
  AiWritingLinks &links = aiWritingLinks();
  links.categoryChoice = categoryChoiceForWriting;
  // Reaches the editor through the Navigator and the /article/edit route registered below, rather
  // than building the page directly.
  links.openArticleEditor = [](Json arguments) {
    Navigator::instance()->push(QStringLiteral("/article/edit"), std::move(arguments));
  };
}

void registerArticlePages()
{
  linkAiWritingToArticles();
  // The edit and list routes take map arguments with the defaults given here. A page created
  // without arguments receives an empty object.
  registerRoute(
      {QStringLiteral("/article/edit"), QStringLiteral("编辑文章"), RouteArgs::MapDefault,
       Json{{"article_id", 0}, {"hide_back_button", false}}},
      [](const std::optional<Json> &arguments) { return new ArticleEditPage(arguments.value_or(Json::object())); });
  // The category page takes no arguments.
  registerRoute({QStringLiteral("/article/cate"), QStringLiteral("分类")},
                [](const std::optional<Json> &) { return new ArticleCategoryPage; });
  registerRoute(
      {QStringLiteral("/article"), QStringLiteral("全部文章"), RouteArgs::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", ""}, {"hide_back_button", false}}},
      [](const std::optional<Json> &arguments) { return new ArticleListPage(arguments.value_or(Json::object())); });
}

} // namespace tarvik
