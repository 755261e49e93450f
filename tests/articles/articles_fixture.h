#pragma once

#include "support/page_support.h"

#include "articles/register.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/main_window.h"
#include "core/shell/route_table.h"

#include <QAbstractButton>

// The shared page fixture (stop() also closes every page and dialog), plus provider accounts and
// categories read and set up directly with the backend.
struct ArticlesFixture : PageFixture {
  // The area's routes, in a window of the size its pages are laid out for.
  static void registerPages()
  {
    tarvik::MainWindow::instance()->resize(1024, 750);
    tarvik::registerCorePages();
    tarvik::registerArticlePages();
  }

  // The first account of provider `name` and `type` as the backend lists it.
  standin::Json account(const char *name, const char *type)
  {
    // Named: a loop over a member of a temporary answer would read freed memory.
    const standin::Json found = call({{"method", "api.account.search"}, {"type", type}});
    for (const standin::Json &entry : found["account_list"])
      if (entry["name"] == name)
        return entry;
    return nullptr;
  }

  // The DeepSeek text account with a key (ready to use); its id.
  qint64 readyTextAccount(const char *alias = "")
  {
    const standin::Json stored = account("DeepSeek", "text");
    const standin::Json api = {{"API_KEY", "sk-articles-0001"}, {"MODEL", "deepseek-chat"}};
    call({{"method", "api.account.save"}, {"id", std::to_string(stored["id"].get<qint64>())}, {"name", "DeepSeek"},
            {"type", "text"}, {"alias", alias}, {"api", api.dump()}});
    return stored["id"].get<qint64>();
  }

  void readyTranslation()
  {
    const standin::Json stored = account("百度翻译", "trans");
    const standin::Json api = {{"APPID", "20240101000001"}, {"APISecret", "bd-secret-0001"}};
    call({{"method", "api.account.save"}, {"id", std::to_string(stored["id"].get<qint64>())}, {"name", "百度翻译"},
            {"type", "trans"}, {"api", api.dump()}});
  }

  // The category entry named `name`; null when there is none.
  standin::Json category(const char *name)
  {
    const standin::Json found = call({{"method", "article.cate.search"}});
    for (const standin::Json &entry : found["cate_list"])
      if (entry["name"] == name)
        return entry;
    return nullptr;
  }
};

// The top dialog layer as `T`; nullptr when it is something else.
template<typename T>
T *topDialog()
{
  return qobject_cast<T *>(tarvik::topDialogLayer());
}

// Closes the top form dialog by its close button, as the operator would.
inline void closeTopDialog()
{
  if (auto *dialog = qobject_cast<tarvik::FormDialog *>(tarvik::topDialogLayer()))
    qobject_cast<QAbstractButton *>(dialog->closeButton())->click();
}
