#pragma once

#include "standin_backend/standin.h"
#include "support/standin_client.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <initializer_list>

// The shared stand-in client fixture, plus websites, servers, ad codes and link groups put
// straight into the backend (as the install road and the later pages leave them).
struct WebsitesFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Wq4eRt7yUi1oPa5sDf8gHj2kLz3xCv6b");

  WebsitesFixture() : StandinClient(sharedKey) {}

  // A website as the install road adds it; `fields` override the defaults.
  qint64 addSite(const QString &domain, standin::Json fields = standin::Json::object())
  {
    standin::Json site{{"domain", domain.toStdString()},
                       {"title", ("标题 " + domain).toStdString()},
                       {"host_id", 1},
                       {"host_name", "10.0.0.1"},
                       {"app_base", "WordPress"},
                       {"status", 1}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
      site[it.key()] = it.value();
    const standin::Json none = standin::Json::object();
    standin::Call call{*backend, none, backend->database()};
    return standin::addWebsite(call, site);
  }

  // Websites as the install road adds them, in the order given; their ids.
  QList<qint64> addSites(std::initializer_list<const char *> domains)
  {
    QList<qint64> ids;
    for (const char *domain : domains)
      ids << addSite(QString::fromLatin1(domain));
    return ids;
  }

  // A task on a website, as the backend's task engine runs it.
  void startTask(qint64 webId, const QString &step, qint64 durationMs = 60000, const QString &finalTip = {})
  {
    const standin::Json none = standin::Json::object();
    standin::Call call{*backend, none, backend->database()};
    standin::WebsiteTask task;
    task.kind = QStringLiteral("test");
    task.steps = {step};
    task.durationMs = durationMs;
    task.finalTip = finalTip;
    standin::startWebsiteTask(call, webId, task);
  }

  // Moves every running task `ms` milliseconds into its past, as if that time had gone by.
  void passTime(qint64 ms) { sql(QStringLiteral("UPDATE web_tasks SET started_ms = started_ms - %1").arg(ms)); }

  qint64 addServer(const QString &name)
  {
    const standin::Json answer = handle({{"method", "host.add"},
                                         {"name", name.toStdString()},
                                         {"port", "22"},
                                         {"user", "root"},
                                         {"password", "pw"},
                                         {"ssh_id", 0},
                                         {"alias", ""},
                                         {"panel_name", "installed"},
                                         {"bt_username", ""}});
    return answer.value("host", standin::Json::object()).value("id", 0);
  }

  standin::Json site(qint64 id)
  {
    return handle({{"method", "web.get"}, {"web_id", id}}).value("web", standin::Json());
  }
};
