/*
 * Tests the site-pack install logic as a Qt test class. Pure functions such as domain checks, row
 * normalising, bulk-text parsing, password rules and HTTPS coding get table rows through the
 * `_data` slots and QFETCH. Tests that need persistence first call freshStore, which replaces the
 * one SettingsStore the class owns with a new file in a temporary directory. The rowsOf and
 * domainsOf helpers turn domain strings into site rows and back, so expectations can be written as
 * plain string lists. The Json type keeps insertion order, and the cache-key and ticked-list tests
 * depend on that.
 */
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "site_packs/https_choice.h"
#include "site_packs/install_admin_alert.h"
#include "site_packs/install_settings.h"
#include "site_packs/install_site_rows.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;

namespace {

// Parsed bulk rows copy this server's id and name into host_id and host_name, as bulkTextRoundTrip
// checks with id 7.
const Json server{{"id", 7}, {"name", "10.0.0.7"}};
// Only ids 1 and 2 exist here, so a row whose gid or group name matches neither shows how the code
// falls back: an empty name when writing, gid 1 when parsing.
const Json groups = Json::array({Json{{"id", 1}, {"name", "默认分组"}}, Json{{"id", 2}, {"name", "企业站"}}});

// Builds each row from newSiteRow and then overwrites only the domain, so every other field keeps
// newSiteRow's defaults.
Json rowsOf(const QStringList &domains)
{
  Json rows = Json::array();
  for (const QString &domain : domains) {
    Json row = newSiteRow(server, 1);
    row["domain"] = toStd(domain);
    rows.push_back(row);
  }
  return rows;
}

// Returns the domain field of each row in row order, so a reordered or dropped row shows up in the
// QStringList comparison.
QStringList domainsOf(const Json &rows)
{
  QStringList domains;
  for (const Json &row : rows)
    domains << jsonText(row["domain"]);
  return domains;
}

} // namespace

class InstallLogicTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Only one store lives at a time; each freshStore call destroys the previous one, so a pointer
  // from an earlier call must not be used afterwards.
  std::unique_ptr<SettingsStore> m_store;

  // Waits synchronously on the asynchronous load and returns null if it fails, which is why every
  // caller wraps the result in QVERIFY. The secret store defaults to an in-memory one unless a
  // test passes its own to inspect later.
  SettingsStore *freshStore(const QString &name, std::shared_ptr<SecretStore> secrets = makeMemorySecretStore())
  {
    m_store = std::make_unique<SettingsStore>(m_dir.filePath(name), std::move(secrets));
    if (!QCoro::waitFor(m_store->load()))
      return nullptr;
    return m_store.get();
  }

private slots:
  // The rows mark the boundaries: a top-level label of 2 to 6 letters or Chinese characters, no
  // Chinese below the top label, a wildcard only as the first label, and labels of at most 63
  // characters.
  void domainPattern_data()
  {
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "example.com" << true;
    QTest::newRow("sub-domains") << "a.b.example.co" << true;
    QTest::newRow("upper case") << "WWW.Example.COM" << true;
    QTest::newRow("underscore inside a label") << "my_site.example.com" << true;
    QTest::newRow("hyphen inside a label") << "my-site.com" << true;
    QTest::newRow("wildcard first") << "*.example.com" << true;
    QTest::newRow("chinese top-level label") << "example.中国" << true;
    QTest::newRow("six-character chinese top-level label") << "example.一二三四五六" << true;
    QTest::newRow("six-letter top-level label") << "example.online" << true;
    QTest::newRow("seven-letter top-level label") << "example.website" << false;
    QTest::newRow("one-letter top-level label") << "example.c" << false;
    QTest::newRow("digit in the top-level label") << "example.c0m" << false;
    QTest::newRow("chinese label below the top") << "例子.com" << false;
    QTest::newRow("no dot") << "localhost" << false;
    QTest::newRow("label starts with a hyphen") << "-a.com" << false;
    QTest::newRow("label ends with a hyphen") << "a-.com" << false;
    QTest::newRow("empty label") << "a..com" << false;
    QTest::newRow("wildcard not first") << "www.*.example.com" << false;
    // One character past the 63-character label limit; the next row shows 63 itself is accepted.
    QTest::newRow("label of 64 characters") << QString(64, u'a') + ".com" << false;
    QTest::newRow("label of 63 characters") << QString(63, u'a') + ".com" << true;
    QTest::newRow("blank inside") << "exa mple.com" << false;
  }
  void domainPattern()
  {
    QFETCH(QString, domain);
    QFETCH(bool, valid);
    QCOMPARE(isValidDomain(domain), valid);
  }

  // failedRow is the zero-based index of the rejected row, or -1 with an empty message when every
  // row passes. The message itself numbers sites from 1, so row 1 is reported as site 2.
  void normaliseRows_data()
  {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("failedRow");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored"); // the rows' domains afterwards
    // On success the rows are rewritten: blanks are trimmed, text is lower-cased, and ASCII or
    // full-width commas and semicolons become a single ';', so a trailing separator disappears.
    QTest::newRow("separators and blanks") << QStringList{" A.com ， www.A.com；m.a.com, b.com; \r\n"} << -1
                                           << QString() << QStringList{"a.com;www.a.com;m.a.com;b.com"};
    QTest::newRow("separator at the end") << QStringList{"a.com;"} << -1 << QString() << QStringList{"a.com"};
    // When a check fails, stored equals typed, so no row is rewritten, not even the rows before
    // the failing one.
    QTest::newRow("only spaces") << QStringList{"a.com", "   "} << 1 << "请输入网站域名" << QStringList{"a.com", "   "};
    QTest::newRow("only separators") << QStringList{";,；"} << 0 << "请输入网站域名" << QStringList{";,；"};
    QTest::newRow("bad part") << QStringList{"a.com", "b.com;c"} << 1 << "网站2：域名 c 格式不正确"
                              << QStringList{"a.com", "b.com;c"};
    // A wildcard may not be the main, first domain of a row; the next row shows it is accepted in
    // a later position.
    QTest::newRow("wildcard main domain")
        << QStringList{"*.a.com;a.com"} << 0 << "网站1：主域名不能为泛解析，请将*.a.com域名置后"
        << QStringList{"*.a.com;a.com"};
    QTest::newRow("wildcard after the main domain")
        << QStringList{"a.com,*.a.com"} << -1 << QString() << QStringList{"a.com;*.a.com"};
    // Duplicates are compared case-insensitively and reported on the later row, with the
    // lower-cased form in the message.
    QTest::newRow("same text twice") << QStringList{"a.com", "A.COM"} << 1 << "域名「a.com」重复输入。"
                                     << QStringList{"a.com", "A.COM"};
    QTest::newRow("one shared domain among several")
        << QStringList{"a.com;www.a.com", "b.com;WWW.A.com"} << 1 << "域名「www.a.com」重复输入。"
        << QStringList{"a.com;www.a.com", "b.com;WWW.A.com"};
    // A duplicate inside a single row is caught as well, not only across rows.
    QTest::newRow("twice in one row") << QStringList{"a.com;A.com"} << 0 << "域名「a.com」重复输入。"
                                      << QStringList{"a.com;A.com"};
  }
  void normaliseRows()
  {
    QFETCH(QStringList, typed);
    QFETCH(int, failedRow);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    Json rows = rowsOf(typed);
    // The false argument means a pack is not required; randomPackRowsNeedAPack passes true to
    // enforce one.
    const RowsCheck check = normaliseSiteRows(rows, false);
    QCOMPARE(check.row, failedRow);
    QCOMPARE(check.message, message);
    QCOMPARE(domainsOf(rows), stored);
  }

  // With a pack required, an app_pack whose id is 0 counts as no pack, so the second row (index 1)
  // fails.
  void randomPackRowsNeedAPack()
  {
    Json rows = rowsOf({"a.com", "b.com"});
    rows[0]["app_pack"] = Json{{"id", 3}};
    rows[1]["app_pack"] = Json{{"id", 0}};
    const RowsCheck check = normaliseSiteRows(rows, true);
    QCOMPARE(check.row, 1);
    QCOMPARE(check.message, QStringLiteral("网站2：请选择主题站包"));
    // Drawing from an empty list yields an empty optional; a one-element list always yields that
    // element.
    QVERIFY(!drawRandomPack(Json::array()));
    QCOMPARE(drawRandomPack(Json::array({Json{{"id", 9}}}))->at("id").get<int>(), 9);
  }

  // Each line of the bulk text is domains｜title｜group name, joined with full-width bars. A row
  // with an empty domain is skipped. A gid missing from the group list writes an empty group name.
  // The third row's title comes out as the newSiteRow default.
  void bulkTextRoundTrip()
  {
    Json rows = rowsOf({"a.com;www.a.com", "", "B.com"});
    rows[0]["title"] = "首页-副标题";
    rows[0]["gid"] = 2;
    rows[2]["gid"] = 99; // a group that is no longer listed
    const QString text = bulkSiteText(rows, groups);
    QCOMPARE(text, QStringLiteral("a.com;www.a.com｜首页-副标题｜企业站\nB.com｜网站标题｜\n"));
    // The default title written out parses back to an empty title, and the unmatched group parses
    // back to gid 1, so the round trip does not restore gid 99.
    const Json parsed = parseBulkSiteText(cleanBulkText(text), groups, server);
    // Two rows, because the empty-domain row was never written to the text.
    QCOMPARE(parsed.size(), size_t(2));
    // The whole object is compared, so a parsed row holds exactly these five keys, with the domain
    // left as typed in lower case.
    QCOMPARE(parsed[0].dump(), Json({{"domain", "a.com;www.a.com"},
                                     {"title", "首页-副标题"},
                                     {"gid", 2},
                                     {"host_id", 7},
                                     {"host_name", "10.0.0.7"}})
                                   .dump());
    QCOMPARE(jsonText(parsed[1]["domain"]), QStringLiteral("b.com"));
    QCOMPARE(jsonText(parsed[1]["title"]), QString());
    QCOMPARE(jsonInt(parsed[1]["gid"]), 1);
  }

  void bulkTextParsing_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<qint64>>("gids");
    QTest::newRow("domain only") << "A.com" << QStringList{"a.com"} << QStringList{""} << QList<qint64>{1};
    // Half- and full-width bars both split fields, and \r\n, \r and \n all end a line. Fields are
    // trimmed. An unknown group name gives gid 1, and a fourth field such as `more` is ignored.
    QTest::newRow("full-width bars and windows breaks")
        << " x.com ｜ 标题 ｜ 企业站 \r\ny.com|网站标题|默认分组\rz.com||无此分组|more"
        << QStringList{"x.com", "y.com", "z.com"} << QStringList{"标题", "", ""} << QList<qint64>{2, 1, 1};
    // Lines holding only breaks or blanks produce no rows at all.
    QTest::newRow("line feeds only") << "\n\n\r\n" << QStringList{} << QStringList{} << QList<qint64>{};
    QTest::newRow("blank line between") << "a.com\n   \nb.com" << QStringList{"a.com", "b.com"} << QStringList{"", ""}
                                        << QList<qint64>{1, 1};
  }
  void bulkTextParsing()
  {
    QFETCH(QString, typed);
    QFETCH(QStringList, domains);
    QFETCH(QStringList, titles);
    QFETCH(QList<qint64>, gids);
    const Json rows = parseBulkSiteText(cleanBulkText(typed), groups, server);
    QCOMPARE(domainsOf(rows), domains);
    QStringList gotTitles;
    QList<qint64> gotGids;
    for (const Json &row : rows) {
      gotTitles << jsonText(row["title"]);
      gotGids << jsonInt(row["gid"]);
    }
    QCOMPARE(gotTitles, titles);
    QCOMPARE(gotGids, gids);
  }

  // The optional callback is called once per parsed row. When it returns nullopt, the row still
  // gets an app_pack, with id 0.
  void bulkRowsDrawTheirPacks()
  {
    int draws = 0;
    const Json rows =
        parseBulkSiteText(QStringLiteral("a.com\nb.com"), groups, server, [&draws]() -> std::optional<Json> {
          ++draws;
          if (draws == 1)
            return Json{{"id", 5}};
          return std::nullopt; // nothing left to draw from
        });
    QCOMPARE(draws, 2);
    QCOMPARE(jsonInt(rows[0]["app_pack"]["id"]), 5);
    QCOMPARE(jsonInt(rows[1]["app_pack"]["id"]), 0);
  }

  // The key is the first 8 hex digits of the MD5 of the pack's compact JSON text. Because that
  // text follows insertion order, the same fields in another order give a different key.
  void cacheKey()
  {
    const Json pack{{"name", "企业站"}, {"md5", "abc"}, {"image", "http://h/a.png"}};
    const QByteArray text =
        QStringLiteral("{\"name\":\"企业站\",\"md5\":\"abc\",\"image\":\"http://h/a.png\"}").toUtf8();
    QCOMPARE(packCacheKey(pack),
             QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(8)));
    const Json reordered{{"md5", "abc"}, {"name", "企业站"}, {"image", "http://h/a.png"}};
    QVERIFY(packCacheKey(reordered) != packCacheKey(pack));
  }

  // Choices are saved under the pack key plus the `_select_host` and `_web_list` suffixes. A
  // different pack version gives a different key and so restores nothing.
  void rememberedChoices()
  {
    SettingsStore *store = freshStore(QStringLiteral("choices.json"));
    QVERIFY(store);
    const Json pack{{"name", "A"}, {"version", "1"}};
    const QString key = packCacheKey(pack);
    const Json servers = Json::array({Json{{"id", 3}}, Json{{"id", 1}}, Json{{"id", 2}}});
    InstallChoices choices;
    // Id 9 is missing from servers. On restore it is dropped from both the ids and the site lists,
    // and the rest follow the servers' order 3, 1, not the saved order 1, 3.
    choices.selectedServerIds = {1, 9, 3}; // 9 no longer exists
    choices.siteLists = Json{{"1", rowsOf({"one.com"})},
                             {"2", rowsOf({"two.com"})},
                             {"3", rowsOf({"three.com"})},
                             {"9", rowsOf({"nine.com"})}};
    rememberInstallChoices(store, key, choices);

    const InstallChoices same =
        restoreInstallChoices(store, packCacheKey(Json{{"name", "A"}, {"version", "1"}}), servers);
    QCOMPARE(same.selectedServerIds, (QList<qint64>{3, 1})); // in the order of the servers
    QCOMPARE(QString::fromStdString(same.siteLists.dump()),
             QString::fromStdString(Json{{"3", rowsOf({"three.com"})}, {"1", rowsOf({"one.com"})}}.dump()));

    const InstallChoices other =
        restoreInstallChoices(store, packCacheKey(Json{{"name", "A"}, {"version", "2"}}), servers);
    QVERIFY(other.selectedServerIds.isEmpty());
    QVERIFY(other.siteLists.empty());

    // A malformed stored list is reshaped rather than rejected. A non-array entry becomes [], and
    // array elements that are not objects are dropped.
    store->writeText(key + QStringLiteral("_web_list"),
                     QStringLiteral("{\"3\": \"broken\", \"1\": [1, {\"domain\": \"x.com\"}]}"));
    const InstallChoices shaped = restoreInstallChoices(store, key, servers);
    QCOMPARE(shaped.siteLists["3"].dump(), std::string("[]"));
    QCOMPARE(shaped.siteLists["1"].dump(), std::string("[{\"domain\":\"x.com\"}]"));
    // Text that is not valid JSON for the server ids restores an empty selection instead of
    // failing.
    store->writeText(key + QStringLiteral("_select_host"), QStringLiteral("not json"));
    QVERIFY(restoreInstallChoices(store, key, servers).selectedServerIds.isEmpty());

    // Forgetting removes both stored texts, so readText returns an empty optional for each.
    forgetInstallChoices(store, key);
    QVERIFY(!store->readText(key + QStringLiteral("_web_list")));
    QVERIFY(!store->readText(key + QStringLiteral("_select_host")));
  }

  // The result keeps the map's own order (5 before 2), not the order of the ticked ids. The
  // non-numeric key "x" is left out, so two lists remain.
  void tickedListsFollowTheirMapOrder()
  {
    const Json lists{{"5", rowsOf({"five.com"})}, {"2", rowsOf({"two.com"})}, {"x", rowsOf({"x.com"})}};
    const Json ticked = tickedSiteLists(lists, {2, 5});
    QCOMPARE(ticked.size(), size_t(2));
    QCOMPARE(ticked.begin().key(), std::string("5"));
  }

  // An empty message means the password is accepted. The rows show eight characters and one
  // special character are required, Chinese is refused, and one lower-case class is too simple
  // unless the password is longer, as the 12-character row shows.
  void adminPasswordStrength_data()
  {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    const QString tooSimple = QStringLiteral("密码过于简单，请加入大小写、特殊字符。");
    // Has upper and lower case, a digit and a special character, yet fails on length alone at 7
    // characters.
    QTest::newRow("7 characters") << "aB3$xyz"
                                  << "密码长度过短，请设置成 8 位以上";
    QTest::newRow("chinese, long") << "Abcdef12#中文密码很长"
                                   << "密码不能包含中文";
    QTest::newRow("no special character")
        << "Abcdef123" << QStringLiteral("密码必须包含特殊字符：\n-_!@#$%^&*(),.?\":{}|<> 中任何一个");
    QTest::newRow("8, special, lower case only") << "abcdefg!" << tooSimple;
    QTest::newRow("8, special, lower case, digit") << "abcdef1!" << QString();
    QTest::newRow("12 lower case and a special one") << "abcdefghijk." << QString();
    QTest::newRow("upper and lower case") << "ABCDefg<" << QString();
    // Eight characters with a special one still fail when the rest are only digits.
    QTest::newRow("digits only") << "1234567|" << tooSimple;
  }
  void adminPasswordStrength()
  {
    QFETCH(QString, password);
    QFETCH(QString, message);
    QCOMPARE(checkAdminPasswordStrength(password), message);
  }

  // The check returns an optional message that is empty when the account is acceptable. An
  // identical user and password draws the same message even for the weak abc, so sameness is
  // reported rather than weakness.
  void adminAccountChecks()
  {
    const Json same{{"a_user", "Admin_12#x"}, {"a_pwd", "Admin_12#x"}};
    QCOMPARE(checkAdminAccount(same).value_or(QString()), QStringLiteral("账号密码不要设置成一样的，不安全！"));
    const Json weakSame{{"a_user", "abc"}, {"a_pwd", "abc"}};
    QCOMPARE(checkAdminAccount(weakSame).value_or(QString()), QStringLiteral("账号密码不要设置成一样的，不安全！"));
    QVERIFY(!checkAdminAccount(Json{{"a_user", "admin"}, {"a_pwd", "Admin_12#x"}}));
  }

  // The password is kept out of the settings file and held in the secret store under
  // installAdminSecretName. With a_cache false, the secret is removed and a load returns an empty
  // password with a_cache false.
  void adminAccountLivesInTheSecretStore()
  {
    auto secrets = makeMemorySecretStore();
    SettingsStore *store = freshStore(QStringLiteral("account.json"), secrets);
    QVERIFY(store);
    rememberInstallAdminAccount(
        store, Json{{"a_user", "admin"}, {"a_pwd", "S3cret!pass"}, {"a_email", "a@b.c"}, {"a_cache", true}});
    QFile file(store->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the raw file bytes, so the check also covers any field the store writes to disk.
    QVERIFY(!file.readAll().contains("S3cret"));
    QCOMPARE(jsonText(loadInstallAdminAccount(store)["a_pwd"]), QStringLiteral("S3cret!pass"));

    // 保留账号 cleared: nothing of the password is kept.
    rememberInstallAdminAccount(
        store, Json{{"a_user", "admin"}, {"a_pwd", "S3cret!pass"}, {"a_email", "a@b.c"}, {"a_cache", false}});
    QVERIFY(!store->readSecret(QString::fromLatin1(installAdminSecretName)));
    const Json forgotten = loadInstallAdminAccount(store);
    QCOMPARE(jsonText(forgotten["a_pwd"]), QString());
    QCOMPARE(jsonBool(forgotten["a_cache"], true), false);

    // A password an earlier build left in the clear is read, then moved.
    store->writeText(
        QString::fromLatin1(installAdminKey),
        QStringLiteral("{\"a_user\":\"old\",\"a_pwd\":\"Plain#123\",\"a_email\":\"o@b.c\",\"a_cache\":true}"));
    QCOMPARE(jsonText(loadInstallAdminAccount(store)["a_pwd"]), QStringLiteral("Plain#123"));
    QVERIFY(!store->readText(QString::fromLatin1(installAdminKey))->contains(QStringLiteral("Plain")));
    QCOMPARE(store->readSecret(QString::fromLatin1(installAdminSecretName)).value_or(QString()),
             QStringLiteral("Plain#123"));
  }

  // A positive code is an account id for the first option, -2, -3 and -1 select the fixed sources,
  // and 0 or any other negative value ticks nothing.
  void httpsCoding_data()
  {
    QTest::addColumn<qint64>("choice");
    QTest::addColumn<QList<bool>>("ticked"); // Cloudflare, ZeroSSL, Let's Encrypt, 自动
    QTest::newRow("none") << qint64(0) << QList<bool>{false, false, false, false};
    QTest::newRow("cloudflare account") << qint64(12) << QList<bool>{true, false, false, false};
    QTest::newRow("zerossl") << qint64(-2) << QList<bool>{false, true, false, false};
    QTest::newRow("let's encrypt") << qint64(-3) << QList<bool>{false, false, true, false};
    QTest::newRow("auto") << qint64(-1) << QList<bool>{false, false, false, true};
    QTest::newRow("unknown negative") << qint64(-7) << QList<bool>{false, false, false, false};
  }
  void httpsCoding()
  {
    QFETCH(qint64, choice);
    QFETCH(QList<bool>, ticked);
    const HttpsSource options[] = {HttpsSource::Cloudflare, HttpsSource::ZeroSsl, HttpsSource::LetsEncrypt,
                                   HttpsSource::Auto};
    // Every option is checked for each code, so a row also proves that no other box is ticked.
    for (int i = 0; i < 4; ++i)
      QCOMPARE(isHttpsOptionTicked(choice, options[i]), ticked[i]);
  }

  // An unticked box gives 0 whatever the source. With nothing saved, the initial choice is -2, and
  // a saved 0 is read back as 0 rather than being replaced by that default.
  void certificateBoxes()
  {
    QCOMPARE(certificateChoice(HttpsSource::ZeroSsl, true), qint64(-2));
    QCOMPARE(certificateChoice(HttpsSource::LetsEncrypt, true), qint64(-3));
    QCOMPARE(certificateChoice(HttpsSource::Auto, true), qint64(-1));
    QCOMPARE(certificateChoice(HttpsSource::ZeroSsl, false), qint64(0));
    SettingsStore *store = freshStore(QStringLiteral("ssl.json"));
    QVERIFY(store);
    QCOMPARE(initialHttpsChoice(store), qint64(-2)); // never written: ZeroSSL
    saveWebInstallSsl(store, 0);
    QCOMPARE(initialHttpsChoice(store), qint64(0));
  }

  // An account with an empty name is listed under its api.account value; a named account keeps its
  // name.
  void cloudflarePickerShowsEmailForNamelessAccounts()
  {
    const Json accounts = Json::array({Json{{"id", 1}, {"name", ""}, {"api", {{"account", "ops@example.com"}}}},
                                       Json{{"id", 2}, {"name", "主账号"}, {"api", {{"account", "x@example.com"}}}}});
    const Json items = cloudflarePickerItems(accounts);
    QCOMPARE(jsonText(items[0]["name"]), QStringLiteral("ops@example.com"));
    QCOMPARE(jsonText(items[1]["name"]), QStringLiteral("主账号"));
  }
};

// The class declares Q_OBJECT inside this .cpp file, so the generated .moc file has to be included
// after it.
TARVIK_TEST_GUILESS_MAIN(InstallLogicTest)
#include "tst_install_logic.moc"
