#pragma once

#include "support/standin_client.h"

#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/main_window.h"

#include <QAbstractButton>

// The shared stand-in client fixture, plus provider accounts set up directly with the backend.
struct ArticlesFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Qp7wR2eT9yU4iO1aS6dF3gH8jK5lZ0xC");

  ArticlesFixture() : StandinClient(sharedKey) {}

  // The first account of provider `name` and `type` as the backend lists it.
  standin::Json account(const char *name, const char *type)
  {
    // Named: a loop over a member of a temporary answer would read freed memory.
    const standin::Json found = handle({{"method", "api.account.search"}, {"type", type}});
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
    handle({{"method", "api.account.save"}, {"id", std::to_string(stored["id"].get<qint64>())}, {"name", "DeepSeek"},
            {"type", "text"}, {"alias", alias}, {"api", api.dump()}});
    return stored["id"].get<qint64>();
  }

  void readyTranslation()
  {
    const standin::Json stored = account("百度翻译", "trans");
    const standin::Json api = {{"APPID", "20240101000001"}, {"APISecret", "bd-secret-0001"}};
    handle({{"method", "api.account.save"}, {"id", std::to_string(stored["id"].get<qint64>())}, {"name", "百度翻译"},
            {"type", "trans"}, {"api", api.dump()}});
  }

  // The category entry named `name`; null when there is none.
  standin::Json category(const char *name)
  {
    const standin::Json found = handle({{"method", "article.cate.search"}});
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

template<typename T>
T *waitForDialog()
{
  if (!QTest::qWaitFor([] { return topDialog<T>() != nullptr; }, 5000))
    return nullptr;
  return topDialog<T>();
}

// Waits for the spinner to go and taps away a toast that waits for a tap.
inline void settleOverlay()
{
  QTRY_VERIFY(tarvik::overlayKind() != tarvik::OverlayKind::Busy);
  if (tarvik::overlayKind() == tarvik::OverlayKind::ErrorToast || tarvik::overlayKind() == tarvik::OverlayKind::NoticeToast)
    tarvik::tapOverlay();
}

inline void closeTopDialog()
{
  if (auto *dialog = qobject_cast<tarvik::FormDialog *>(tarvik::topDialogLayer()))
    qobject_cast<QAbstractButton *>(dialog->closeButton())->click();
}

// A picture of the window into $TARVIK_SHOT_DIR, when it is set.
inline void saveShot(const QString &name)
{
  const QString dir = qEnvironmentVariable("TARVIK_SHOT_DIR");
  if (dir.isEmpty())
    return;
  QTest::qWait(400);
  tarvik::MainWindow::instance()->grab().save(dir + u'/' + name);
}
