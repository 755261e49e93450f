#pragma once

#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "site_packs/register.h"
#include "site_packs_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The site-pack fixture with the pages of the installation road: servers, packs and groups made
// directly with the backend, and the ways a person fills the road's forms.
struct InstallFixture : SitePacksFixture {
  static void registerPages()
  {
    tarvik::registerCorePages();
    tarvik::registerSitePackPages();
    tarvik::registerPlaceholderRoute({QStringLiteral("/site/web"), QStringLiteral("全部网站"), tarvik::RouteArgs::MapDefault,
                                      tarvik::Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}});
  }

  standin::Json addServer(const char *name, const char *alias = "")
  {
    const standin::Json answer = handle({{"method", "host.add"}, {"name", name}, {"port", "22"}, {"user", "root"},
                                         {"password", "pw"}, {"alias", alias}, {"panel_name", "installed"}});
    return answer.value("host", standin::Json::object());
  }

  // A local pack made from a pack file written for it; its map as "app.pack.search" lists it.
  standin::Json addLocalPack(const QString &name)
  {
    const QString path = writeFile(name + QStringLiteral(".hpk.gz"), true, name.toUtf8());
    handle({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}});
    const standin::Json packs = handle({{"method", "app.pack.search"}})["app_pack_list"];
    for (const standin::Json &pack : packs)
      if (pack["name"] == name.toStdString())
        return pack;
    return {};
  }

  qint64 addGroup(const char *name, const standin::Json &md5s)
  {
    return handle({{"method", "app.group.save"}, {"name", name}, {"md5s", md5s}, {"id", 0}})["group"].value("id", 0);
  }

  // Waits until no request of the page runs any more.
  static bool settled() { return QTest::qWaitFor([] { return tarvik::busyCount() == 0; }, 10000); }

  template<typename T>
  static T *topDialog()
  {
    T *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = qobject_cast<T *>(tarvik::topDialogLayer())) != nullptr; }, 5000);
    return dialog;
  }

  // Typing, as the user does it.
  static void type(tarvik::TextInputField *field, const QString &text)
  {
    if (auto *line = qobject_cast<QLineEdit *>(field->editor())) {
      line->selectAll();
      line->insert(text);
    } else if (auto *multi = qobject_cast<QPlainTextEdit *>(field->editor())) {
      multi->setPlainText(text);
    }
  }

  static void closeEverything()
  {
    for (tarvik::DialogBase *dialog : tarvik::openDialogs())
      dialog->close();
    tarvik::hideLoading();
    QTest::qWait(50);
  }
};
