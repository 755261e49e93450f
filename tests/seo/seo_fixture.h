#pragma once

#include "support/page_support.h"
#include "support/standin_client.h"
#include "support/task_outcome.h"

// The shared stand-in client fixture with websites made directly in the backend; stop() first
// closes every page and dialog.
struct SeoFixture : StandinClient {
  SeoFixture() : StandinClient(QStringLiteral("Qm4sT8vB1nX6cZ0aL3kJ7hG2fD9pW5eR")) {}

  qint64 addSite(const char *domain, const char *title, qint64 gid)
  {
    const standin::Json none = standin::Json::object();
    standin::Call call(*backend, none, backend->database());
    return standin::addWebsite(
        call,
        standin::Json{
            {"domain", domain}, {"title", title}, {"gid", gid}, {"host_id", 1}, {"host_name", "主机"}, {"status", 1}});
  }

  void stop()
  {
    testing::closeEverything();
    StandinClient::stop();
  }
};
