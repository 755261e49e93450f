// The stand-in's AI provider accounts and language lists: what it lists, what it refuses, how it
// keeps the keys, and how it brings the accounts of earlier versions up to date.

#include "ai_writing_fixture.h"
#include "support/test_main.h"

#include <QSqlQuery>

using standin::Json;

namespace {

// Reads the answer's "code" field and falls back to -999 when the answer has none. No row expects
// -999, so a missing code always fails a comparison with 0, 400 or 410.
int codeOf(const Json &answer)
{
  return answer.value("code", -999);
}

// Turns an account list into "name/type" pairs, joined by commas in list order. A single string
// comparison then checks which accounts are listed and in what order. Every entry must hold string
// name and type fields, because get<std::string> throws on anything else.
QString namesOf(const Json &accounts)
{
  QStringList names;
  for (const Json &account : accounts)
    names << QString::fromStdString(account["name"].get<std::string>() + "/" + account["type"].get<std::string>());
  return names.join(u',');
}

// Reads the raw api column of every account row straight from the backend's database, without
// going through a request handler. Tests use it to see what is kept at rest, which can differ from
// what the handlers hand back to the client.
QStringList storedApiColumns(standin::Backend &backend)
{
  QStringList values;
  QSqlQuery query(backend.database());
  query.exec(QStringLiteral("SELECT api FROM api_accounts"));
  while (query.next())
    values << query.value(0).toString();
  return values;
}

} // namespace

// The fixture is started again before each test and stopped after it, so every test begins on a
// freshly set-up database. Accounts saved in one test never reach the next.
class StandinAiAccountsTest : public QObject {
  Q_OBJECT
  AiWritingFixture f;

private slots:
  void init() { f.startBackend(); }
  void cleanup() { f.stop(); }

  // A new database holds one unset account of every provider; `type` narrows the list.
  void providersListed()
  {
    // An empty type selects every type. The expected string fixes the order of the set-up
    // accounts: every text provider first, then image, translation and web.
    const Json all = f.handle({{"method", "api.account.search"}, {"type", ""}})["account_list"];
    QCOMPARE(namesOf(all),
             QStringLiteral("讯飞星火/text,通义千问/text,智谱清言/text,DeepSeek/text,Kimi/text,OpenApi/text,"
                            "智谱清言/image,OpenApi/image,百度翻译/trans,DeepSeek/web,通义千问/web"));
    // The set-up accounts have no key yet, so each has status 0. Their api field is already a JSON
    // object in the answer, not the serialized string the save request sends.
    for (const Json &account : all) {
      QCOMPARE(account["status"].get<int>(), 0);
      QVERIFY(account["api"].is_object());
    }
    QCOMPARE(namesOf(f.handle({{"method", "api.account.search"}, {"type", "image"}})["account_list"]),
             QStringLiteral("智谱清言/image,OpenApi/image"));
    // An unknown type and a missing type key are both refused with 400 rather than answered with
    // an empty list.
    QCOMPARE(codeOf(f.handle({{"method", "api.account.search"}, {"type", "video"}})), 400);
    QCOMPARE(codeOf(f.handle({{"method", "api.account.search"}})), 400);
  }

  // Keys are sealed at rest and handed back in the clear to the client; a set account is usable.
  void keysSealedAtRest()
  {
    // The key has a distinct suffix, so a substring search of the stored rows can only match this
    // key.
    const QString key = QStringLiteral("sk-sealed-at-rest-7f3a9c");
    const Json deepseek = f.aiAccount("DeepSeek", "text");
    // The id of the set-up account makes this save update that account instead of adding a new
    // one. The answer then hands the account back as the client sees it: key in the clear, and
    // status raised from 0 to 1 now that a key is set.
    const Json saved = f.saveAiAccount(deepseek["id"].get<qint64>(), "DeepSeek", "text",
                                       {{"API_KEY", key.toStdString()}, {"MODEL", "deepseek-chat"}});
    QVERIFY2(codeOf(saved) == 0, saved.dump().c_str());
    QCOMPARE(saved["account"]["api"]["API_KEY"].get<std::string>(), key.toStdString());
    QCOMPARE(saved["account"]["status"].get<int>(), 1);
    // Every stored api value is checked, not only the saved row. None may contain the key, and
    // none may start with '{' as a plain JSON object would.
    for (const QString &stored : storedApiColumns(*f.backend)) {
      QVERIFY(!stored.contains(key));
      QVERIFY(!stored.startsWith(u'{'));
    }
  }

  void saveRefusals_data()
  {
    // "-key" removes that key from the base request, "key=value" sets that key to the string
    // value, and an empty change sends the base request unchanged.
    QTest::addColumn<QString>("change"); // key=value of the request changed, or key removed
    QTest::addColumn<int>("code");
    QTest::newRow("no name") << "-name" << 400;
    QTest::newRow("blank name") << "name= " << 400;
    QTest::newRow("no api") << "-api" << 400;
    QTest::newRow("api not JSON") << "api={oops" << 400;
    QTest::newRow("api a list") << "api=[1]" << 400;
    QTest::newRow("api value a number") << R"(api={"API_KEY":5})" << 400;
    // Plain http is refused for a public host name and for a public address.
    QTest::newRow("http address") << R"(api={"API_KEY":"k","BASE_URL":"http://api.example.com"})" << 400;
    QTest::newRow("http, public IP") << R"(api={"API_KEY":"k","BASE_URL":"http://8.8.8.8/v1"})" << 400;
    // Plain http is accepted for a private-network host, IPv4 loopback and IPv6 loopback. These
    // accepted rows also carry a MODEL.
    QTest::newRow("http, private network")
        << R"(api={"API_KEY":"k","MODEL":"m","BASE_URL":"http://192.168.1.5:8000/v1"})" << 0;
    QTest::newRow("http, loopback") << R"(api={"API_KEY":"k","MODEL":"m","BASE_URL":"http://127.0.0.1:11434/v1"})" << 0;
    QTest::newRow("http, IPv6 loopback") << R"(api={"API_KEY":"k","MODEL":"m","BASE_URL":"http://[::1]:8000/v1"})" << 0;
    QTest::newRow("address without host") << R"(api={"API_KEY":"k","BASE_URL":"https://"})" << 400;
    QTest::newRow("unknown type") << "type=video" << 400;
    QTest::newRow("id not a number") << "id=abc" << 400;
    QTest::newRow("sort not a number") << "sort=first" << 400;
    // An id that names no stored account gets 410, the same code deletion gives for an account
    // that is already gone.
    QTest::newRow("no such account") << "id=99999" << 410;
    QTest::newRow("accepted") << "" << 0;
  }
  void saveRefusals()
  {
    QFETCH(QString, change);
    QFETCH(int, code);
    // Id "0" adds a new account, as the accepted row's count check shows. Every field travels as a
    // string, including api, which is a serialized JSON text.
    Json request{{"method", "api.account.save"},
                 {"id", "0"},
                 {"name", "OpenApi"},
                 {"type", "text"},
                 {"alias", ""},
                 {"sort", ""},
                 {"api", Json{{"API_KEY", "k"}, {"MODEL", "gpt"}, {"BASE_URL", "https://api.example.com/v1"}}.dump()}};
    if (change.startsWith(u'-'))
      request.erase(change.mid(1).toStdString());
    else if (!change.isEmpty())
      request[change.section(u'=', 0, 0).toStdString()] = change.section(u'=', 1).toStdString();
    // A refusal must leave the account count as it was, and an accepted save adds exactly one
    // account. On a new database that is 11 before and 12 after.
    const int before = int(f.handle({{"method", "api.account.search"}, {"type", ""}})["account_list"].size());
    const Json answer = f.handle(request);
    QCOMPARE(codeOf(answer), code);
    // Every refusal also carries a non-empty msg for the client to show.
    if (code != 0)
      QVERIFY(!QString::fromStdString(answer.value("msg", "")).isEmpty());
    const int after = int(f.handle({{"method", "api.account.search"}, {"type", ""}})["account_list"].size());
    QCOMPARE(after, before + (code == 0 ? 1 : 0));
  }

  // A further account stands beside its provider's others; an emptied alias clears the alias; name
  // and type stay those of the stored account.
  void furtherAccountsAndAlias()
  {
    // A snapshot of the provider's set-up account, read before the further account is added.
    const Json kimi = f.aiAccount("Kimi", "text");
    // Id 0 adds a second account for the same provider, with an alias.
    const Json added =
        f.saveAiAccount(0, "Kimi", "text", {{"API_KEY", "k2"}, {"MODEL", "moonshot-v1-8k"}}, "备用")["account"];
    QCOMPARE(added["alias"].get<std::string>(), std::string("备用"));
    const Json texts = f.handle({{"method", "api.account.search"}, {"type", "text"}})["account_list"];
    // The new account is listed right after its provider's set-up one, at index 5 and before the
    // next provider. The list is grouped by provider, not ordered by when accounts were made.
    QCOMPARE(
        namesOf(texts),
        QStringLiteral("讯飞星火/text,通义千问/text,智谱清言/text,DeepSeek/text,Kimi/text,Kimi/text,OpenApi/text"));
    QCOMPARE(texts[5]["id"], added["id"]);
    // This save sends a different name and type and an empty alias. The empty alias clears the
    // stored one, while name and type stay those of the stored row.
    const Json renamed = f.saveAiAccount(added["id"], "OpenApi", "image", {{"API_KEY", "k2"}}, "")["account"];
    QCOMPARE(renamed["alias"].get<std::string>(), std::string());
    QCOMPARE(renamed["name"].get<std::string>(), std::string("Kimi"));
    QCOMPARE(renamed["type"].get<std::string>(), std::string("text"));
    QCOMPARE(kimi["status"].get<int>(), 0);
  }

  // Deleting removes a further account; the last account of a provider is emptied instead, so the
  // provider can be set up again.
  void deletion()
  {
    // The provider's set-up account gets a key and an alias. A second account is then added, so
    // the provider has two.
    const Json first = f.aiAccount("DeepSeek", "text");
    f.saveAiAccount(first["id"], "DeepSeek", "text", {{"API_KEY", "sk-first"}, {"MODEL", "deepseek-chat"}}, "主");
    const Json second =
        f.saveAiAccount(0, "DeepSeek", "text", {{"API_KEY", "sk-second"}, {"MODEL", "deepseek-chat"}})["account"];
    // Deleting the added account succeeds once. The same id then gets 410, because the row is
    // gone.
    QCOMPARE(codeOf(f.handle({{"method", "api.account.delete"}, {"id", std::to_string(second["id"].get<qint64>())}})),
             0);
    QCOMPARE(codeOf(f.handle({{"method", "api.account.delete"}, {"id", std::to_string(second["id"].get<qint64>())}})),
             410);
    // Deleting the provider's last account succeeds too, but the row is kept and emptied. It keeps
    // its id, its status returns to 0, its alias is cleared and its API_KEY is blanked, while
    // MODEL is kept.
    QCOMPARE(codeOf(f.handle({{"method", "api.account.delete"}, {"id", std::to_string(first["id"].get<qint64>())}})),
             0);
    const Json emptied = f.aiAccount("DeepSeek", "text");
    QCOMPARE(emptied["id"], first["id"]);
    QCOMPARE(emptied["status"].get<int>(), 0);
    QCOMPARE(emptied["alias"].get<std::string>(), std::string());
    QCOMPARE(emptied["api"], Json({{"API_KEY", ""}, {"MODEL", "deepseek-chat"}}));
    // A delete without an id is refused with 400.
    QCOMPARE(codeOf(f.handle({{"method", "api.account.delete"}})), 400);
  }

  void languages_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("isFrom");
    QTest::addColumn<int>("code");
    // Translation languages have string ids, such as "auto", while writing languages have numeric
    // ids, such as 1.
    QTest::addColumn<QString>("first"); // id of the first language
    // For the translation list, is_from "true" asks for source languages and "false" for target
    // languages. A translator name that is not known gets 410, and an is_from that is not a
    // boolean gets 400.
    QTest::newRow("sources") << "ai.trans.lan"
                             << "百度翻译"
                             << "true" << 0 << "auto";
    QTest::newRow("targets") << "ai.trans.lan"
                             << "百度翻译"
                             << "false" << 0 << "zh";
    QTest::newRow("unknown translator") << "ai.trans.lan"
                                        << "某翻译"
                                        << "true" << 410 << "";
    QTest::newRow("is_from not a boolean") << "ai.trans.lan"
                                           << "百度翻译"
                                           << "maybe" << 400 << "";
    // The writing-language list starts at id 1 whether g_name names a provider or is empty.
    QTest::newRow("writing, provider name") << "lan.search"
                                            << "讯飞星火"
                                            << "" << 0 << "1";
    QTest::newRow("writing, no model") << "lan.search"
                                       << ""
                                       << "" << 0 << "1";
  }
  void languages()
  {
    QFETCH(QString, method);
    QFETCH(QString, name);
    QFETCH(QString, isFrom);
    QFETCH(int, code);
    QFETCH(QString, first);
    Json request{{"method", method.toStdString()}};
    // The writing-language method takes its name under g_name, and the translation method takes it
    // under name.
    request[method == u"lan.search" ? "g_name" : "name"] = name.toStdString();
    // An empty isFrom leaves is_from out of the request entirely, instead of sending an empty
    // string.
    if (!isFrom.isEmpty())
      request["is_from"] = isFrom.toStdString();
    const Json answer = f.handle(request);
    QCOMPARE(codeOf(answer), code);
    if (code != 0)
      return;
    const Json &list = answer["lan_list"];
    // More than five entries shows that a real list came back, not just one or two placeholder
    // entries.
    QVERIFY(list.size() > 5);
    const Json &id = list[0]["id"];
    // The first id is turned into text whether it arrived as a string or as a number, so one data
    // column covers both lists.
    QCOMPARE(id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::number(id.get<int>()), first);
    // Target languages never include "auto", because automatic detection only makes sense for a
    // source.
    if (method == u"ai.trans.lan" && isFrom == u"false")
      for (const Json &language : list)
        QVERIFY(language["id"] != "auto");
    if (method == u"lan.search")
      QCOMPARE(list[0]["name"].get<std::string>(), std::string("英语"));
  }

  // The accounts of an earlier version, kept in the clear with unused samples, are sealed, the
  // samples dropped, the translation secret renamed and every provider added.
  void earlierAccountsBroughtUpToDate()
  {
    // The fixture's backend is stopped, because this test runs two backends of its own on a
    // private database file.
    f.stop();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("standin.sqlite"));
    {
      // The first backend creates the database. Its account rows are then replaced by rows in an
      // older layout: api kept as plain JSON, two providers that are no longer offered, the
      // translation secret stored as SECRET_KEY, and user_version set to 4. The closing scope
      // releases the database before the second backend opens it.
      standin::Backend backend(standin::Options{
          .port = 0, .databasePath = path, .sharedKeyFile = f.dir.filePath(QStringLiteral("backend.json"))});
      QVERIFY(backend.start() != 0);
      QSqlQuery q(backend.database());
      QVERIFY(q.exec(QStringLiteral("DELETE FROM api_accounts")));
      QVERIFY(q.exec(QStringLiteral(
          "INSERT INTO api_accounts (name, type, api, alias, status, sort) VALUES"
          " ('DeepSeek', 'web', '{\"API_KEY\":\"sk-old-in-the-clear\",\"MODEL\":\"deepseek-chat\"}', '', 1, 1),"
          " ('OpenAI', 'text', '{\"API_KEY\":\"\",\"MODEL\":\"gpt-4o-mini\"}', '', 0, 3),"
          " ('通义万相', 'image', '{\"API_KEY\":\"\",\"MODEL\":\"wanx-v1\"}', '', 0, 5),"
          " ('百度翻译', 'trans', '{\"APPID\":\"2024\",\"SECRET_KEY\":\"old-secret\"}', '', 0, 6)")));
      QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 4")));
    }
    // The second backend opens the same file with the same shared key file, and starting it brings
    // the user_version 4 rows up to date.
    standin::Backend backend(standin::Options{
        .port = 0, .databasePath = path, .sharedKeyFile = f.dir.filePath(QStringLiteral("backend.json"))});
    QVERIFY(backend.start() != 0);
    QCOMPARE(codeOf(backend.handle({{"method", "api.init"}, {"agent_id", 1000}})), 0);
    // Neither plain secret from the older rows is left in any stored value.
    for (const QString &stored : storedApiColumns(backend)) {
      QVERIFY(!stored.contains(QStringLiteral("sk-old-in-the-clear")));
      QVERIFY(!stored.contains(QStringLiteral("old-secret")));
    }
    const Json all = backend.handle({{"method", "api.account.search"}, {"type", ""}})["account_list"];
    QVERIFY(!namesOf(all).contains(QStringLiteral("OpenAI/")));
    QVERIFY(!namesOf(all).contains(QStringLiteral("通义万相/")));
    // The kept rows come first, in their old sort order (1, then 6), followed by the providers
    // that were added.
    QVERIFY(namesOf(all).startsWith(QStringLiteral("DeepSeek/web,百度翻译/trans,讯飞星火/text")));
    QCOMPARE(all[0]["api"]["API_KEY"].get<std::string>(), std::string("sk-old-in-the-clear"));
    // The translation secret is renamed from SECRET_KEY to APISecret, and APPID is kept as it was.
    QCOMPARE(all[1]["api"], Json({{"APPID", "2024"}, {"APISecret", "old-secret"}}));
    // 2 kept rows plus 9 added providers make 11, the same count a new database starts with.
    QCOMPARE(all.size(), size_t(11));
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinAiAccountsTest)
#include "tst_standin_ai_accounts.moc"
