// The key order of every request wrapper of core/base, as the backend reads the parts: `method`
// first and the rest in the order of its Part (the client adds `access_token` last).

#include "core/base/account_requests.h"
#include "core/base/backend_launcher.h"
#include "core/base/shared_requests.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QHash>
#include <QTest>

using namespace tarvik;

namespace {

// One call per wrapper, with every optional value given, so that each key shows on the wire.
const QHash<QString, WireSender> &senders()
{
  // Built once on first call and keyed by the method name each wrapper sends; keyOrder_data uses
  // the same names for its rows.
  static const QHash<QString, WireSender> table{
      {"api.account.search", [] { return searchApiAccounts(QStringLiteral("text")); }},
      {"article.cate.search", [] { return searchArticleCategories(QStringLiteral("a b")); }},
      {"web.group.search", [] { return searchSiteGroups(); }},
      {"web.search",
       [] {
         // The lists are the keys left out when empty; the rest are always sent.
         SiteSearch search;
         // Giving ids and status one value each keeps these lists, left out when empty, on the
         // wire.
         search.ids = {3};
         search.status = {1};
         search.searchText = QStringLiteral("a");
         return searchSites(search);
       }},
      {"lan.search", [] { return searchLanguages(QStringLiteral("gpt")); }},
      {"host.search", [] { return searchServers(QStringLiteral("10.0")); }},
      {"web.get", [] { return getSite(1, 2, QStringLiteral("a.com")); }},
      {"api.exit", [] { return exitBackend(); }},
      {"ai.title.make",
       [] {
         // Only the key order is checked, so any api id and any two titles serve.
         return makeAiTitles(1, QStringList{QStringLiteral("t1"), QStringLiteral("t2")});
       }},
      {"cdn.account.search", [] { return searchCdnAccounts(); }},
      {"script.history.add",
       [] {
         // The script is a JSON object; the row expects name before script.
         return addScriptHistory(QStringLiteral("n"), Json{{"k", 1}});
       }},
      {"ai.check", [] { return checkAiPrompt(QStringLiteral("p")); }},
      {"script.history.search", [] { return searchScriptHistory(QStringLiteral("n")); }},
      {"script.history.delete", [] { return deleteScriptHistory(3); }},
      {"article.keywords.take", [] { return extractKeywordsWithAi(1, QStringLiteral("c")); }},
      {"cdn.account.save",
       [] {
         // Even with an empty third argument the row expects all four keys, id, base, name and
         // api.
         return saveCdnAccount(0, QStringLiteral("Cloudflare"), {}, Json{{"account", "a"}, {"key", "k"}});
       }},
      {"host.get", [] { return getServer(7); }},
      {"api.pid.get", [] { return getBackendPid(); }},
      {"admin.auth", [] { return checkAdminAuth(); }},
      {"admin.login", [] { return loginAdmin(QStringLiteral("u"), QStringLiteral("p")); }},
      {"admin.role.get", [] { return getAdminRole(); }},
      {"admin.get", [] { return getAdmin(); }},
      {"captcha.forget.send", [] { return sendPasswordResetCode(QStringLiteral("u")); }},
      {"admin.forget",
       [] { return resetAdminPassword(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("c")); }},
      {"admin.add", [] { return addAdmin(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("e@x.cn")); }},
      {"admin.search", [] { return searchAdmins(); }},
      {"admin.update",
       [] { return updateAdmin(7, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("e@x.cn")); }},
  };
  return table;
}

} // namespace

// Each row names a method and the keys that follow method, in order; access_token, which the
// client adds last, is not listed.
class WireOrderTest : public QObject {
  Q_OBJECT

private slots:
  void keyOrder_data()
  {
    keyOrderColumns();
    keyOrderRow("api.account.search", {"type"});
    keyOrderRow("article.cate.search", {"keywords"});
    // An empty list: this call sends method alone.
    keyOrderRow("web.group.search", {});
    // Every SiteSearch key in the order of its Part; ids and status show only because the sender
    // fills them.
    keyOrderRow("web.search", {"page", "limit", "tap", "ids", "status", "gid", "host_id", "keywords", "order_by"});
    keyOrderRow("lan.search", {"g_name"});
    keyOrderRow("host.search", {"keyword"});
    // The three arguments of getSite appear as web_id, host_id and domain.
    keyOrderRow("web.get", {"web_id", "host_id", "domain"});
    keyOrderRow("api.exit", {});
    keyOrderRow("ai.title.make", {"api_id", "ask"});
    // searchCdnAccounts takes no argument yet still sends base.
    keyOrderRow("cdn.account.search", {"base"});
    keyOrderRow("script.history.add", {"name", "script"});
    keyOrderRow("ai.check", {"prompt"});
    keyOrderRow("script.history.search", {"name"});
    keyOrderRow("script.history.delete", {"id"});
    keyOrderRow("article.keywords.take", {"api_id", "content"});
    keyOrderRow("cdn.account.save", {"id", "base", "name", "api"});
    keyOrderRow("host.get", {"host_id"});
    keyOrderRow("api.pid.get", {});
    // version is sent though the caller passes none; admin.login also puts it last.
    keyOrderRow("admin.auth", {"version"});
    keyOrderRow("admin.login", {"username", "password", "version"});
    keyOrderRow("admin.role.get", {});
    keyOrderRow("admin.get", {});
    keyOrderRow("captcha.forget.send", {"username"});
    keyOrderRow("admin.forget", {"username", "password", "code"});
    keyOrderRow("admin.add", {"username", "password", "email"});
    keyOrderRow("admin.search", {});
    keyOrderRow("admin.update", {"admin_id", "username", "password", "email"});
  }

  // Checks every row against the senders in the table above.
  void keyOrder() { checkKeyOrder(senders()); }
};

TARVIK_TEST_GUILESS_MAIN(WireOrderTest)
#include "tst_wire_order.moc"
