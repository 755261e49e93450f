#pragma once

#include "articles/register.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/main_window.h"
#include "core/shell/route_table.h"
#include "support/page_support.h"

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

  // The DeepSeek text account with a key (ready to use); its id.
  qint64 readyTextAccount(const char *alias = "")
  {
    return setUpAiAccount("DeepSeek", "text", {{"API_KEY", "sk-articles-0001"}, {"MODEL", "deepseek-chat"}}, alias);
  }

  void readyTranslation()
  {
    setUpAiAccount("百度翻译", "trans", {{"APPID", "20240101000001"}, {"APISecret", "bd-secret-0001"}});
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
template <typename T>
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
