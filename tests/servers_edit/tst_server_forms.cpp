// Checks of the server form, pattern translation, panel login texts, the remembered panel account,
// the key-pair and Cloudflare wrappers, and the stand-in's key-pair and Cloudflare methods.

#include "core/base/api_client.h"
#include "core/base/crypto.h"
#include "core/base/shared_requests.h"
#include "servers/bt_account_memory.h"
#include "servers/cdn_requests.h"
#include "servers/key_pair_requests.h"
#include "servers/panel_login_text.h"
#include "servers/panel_requests.h"
#include "servers/server_form_checks.h"
#include "servers/server_requests.h"
#include "servers_list/servers_fixture.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace tarvik;

Q_DECLARE_METATYPE(tarvik::Json)

namespace {

quint16 closedPort()
{
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

bool isRsaPem(const QString &pem)
{
  const QByteArray bytes = pem.toUtf8();
  BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
  EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  const bool rsa = key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
  EVP_PKEY_free(key);
  BIO_free(bio);
  return rsa;
}

} // namespace

class ServerFormsTest : public QObject {
  Q_OBJECT

private slots:
  void serverAddress_data()
  {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("error");
    const QString bad = QStringLiteral("服务器IP格式错误:");
    QTest::newRow("ipv4") << "1.2.3.4"
                          << "";
    QTest::newRow("ipv4 top") << "255.255.255.255"
                              << "";
    QTest::newRow("ipv4 zero") << "0.0.0.0"
                               << "";
    QTest::newRow("ipv4 spaces trimmed") << "  10.0.0.8 "
                                         << "";
    QTest::newRow("leading zeros") << "192.168.001.010" << bad + "192.168.001.010";
    QTest::newRow("leading zero part") << "10.01.0.1" << bad + "10.01.0.1";
    QTest::newRow("part above 255") << "256.1.1.1" << bad + "256.1.1.1";
    QTest::newRow("three parts") << "1.2.3" << bad + "1.2.3";
    QTest::newRow("five parts") << "1.2.3.4.5" << bad + "1.2.3.4.5";
    QTest::newRow("domain") << "web1.example.com"
                            << "";
    QTest::newRow("domain hyphen inside") << "my-host.example.org"
                                          << "";
    QTest::newRow("domain upper case") << "Example.COM"
                                       << "";
    QTest::newRow("chinese top label") << "example.中国"
                                       << "";
    QTest::newRow("chinese top label long") << "shop.example.公司网络"
                                            << "";
    QTest::newRow("chinese label first") << "例子.中国" << bad + "例子.中国";
    QTest::newRow("leading hyphen") << "-bad.example.com" << bad + "-bad.example.com";
    QTest::newRow("trailing hyphen") << "bad-.example.com" << bad + "bad-.example.com";
    QTest::newRow("one letter top") << "example.c" << bad + "example.c";
    QTest::newRow("seven letter top") << "example.abcdefg" << bad + "example.abcdefg";
    QTest::newRow("no dot") << "localhost" << bad + "localhost";
    QTest::newRow("space inside") << "a b.com" << bad + "a b.com";
    QTest::newRow("empty") << ""
                           << "请输入服务器IP";
    QTest::newRow("blank") << "   "
                           << "请输入服务器IP";
  }

  void serverAddress()
  {
    QFETCH(QString, input);
    QFETCH(QString, error);
    QCOMPARE(checkServerAddress(input), error);
  }

  void sshPort_data()
  {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("22") << "22" << true;
    QTest::newRow("65535") << "65535" << true;
    QTest::newRow("65536") << "65536" << false;
    QTest::newRow("letters") << "ssh" << false;
    QTest::newRow("digits and letters") << "22a" << false;
    QTest::newRow("negative") << "-22" << false;
    QTest::newRow("decimal") << "22.0" << false;
    QTest::newRow("spaces trimmed") << " 2222 " << true;
    QTest::newRow("huge") << "9999999999" << false;
  }

  void sshPort()
  {
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    QCOMPARE(checkSshPort(input).isEmpty(), accepted);
    QCOMPARE(checkSshPort(QString()), QStringLiteral("请输入端口"));
  }

  void pcrePattern_data()
  {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("translated");
    QTest::newRow("unicode range") << "[A-Za-z\\u4e00-\\u9fa5]"
                                   << "[A-Za-z\\x{4e00}-\\x{9fa5}]";
    QTest::newRow("escape outside class") << "^\\u00E9$"
                                          << "^\\x{00e9}$";
    QTest::newRow("hyphen last stays") << "[A-Za-z0-9-]"
                                       << "[A-Za-z0-9-]";
    QTest::newRow("hyphen first moves") << "[-a]"
                                        << "[a-]";
    QTest::newRow("hyphen after class escape") << "[\\w-.]"
                                               << "[\\w.-]";
    QTest::newRow("negated class") << "[^-_a]"
                                   << "[^_a-]";
    QTest::newRow("lookarounds untouched") << "(?!-)x(?<!-)"
                                           << "(?!-)x(?<!-)";
  }

  void pcrePattern()
  {
    QFETCH(QString, pattern);
    QFETCH(QString, translated);
    QCOMPARE(toPcrePattern(pattern), translated);
    QVERIFY2(QRegularExpression(toPcrePattern(pattern)).isValid(), qPrintable(toPcrePattern(pattern)));
  }

  void panelTexts()
  {
    Json login{{"panel_url", "https://1.2.3.4:8888/abc"}, {"username", "admin"}, {"password", "p@ss"}};
    QCOMPARE(panelInfoText(QStringLiteral("account"), login),
             QStringLiteral("宝塔面板\n网址：https://1.2.3.4:8888/abc\n账号：admin\n密码：p@ss"));
    QCOMPARE(panelInfoText(QStringLiteral("temp"), login),
             QStringLiteral("宝塔临时授权访问：https://1.2.3.4:8888/abc"));
    QCOMPARE(panelUrlPort(QStringLiteral("https://1.2.3.4:8888/abc")), 8888);
    QCOMPARE(panelUrlPort(QStringLiteral("https://panel.example.com/login")), 443);
    QCOMPARE(panelUrlPort(QStringLiteral("http://panel.example.com")), 80);
    QCOMPARE(panelUrlPort(QStringLiteral("panel.example.com")), -1);
  }

  // The remembered panel account keeps its password out of the plain settings file.
  void rememberedPanelAccount()
  {
    QTemporaryDir dir;
    auto secrets = makeMemorySecretStore();
    const QString file = dir.filePath(QStringLiteral("s.json"));
    {
      SettingsStore store(file, secrets);
      QVERIFY(QCoro::waitFor(store.load()));
      QCOMPARE(loadBtAccount(&store), (Json{{"username", ""}, {"password", ""}, {"cache", true}}));

      rememberBtAccount(&store, Json{{"username", "13800000000"}, {"password", " pw with blanks "}, {"cache", true}});
      QCOMPARE(jsonText(jsonAt(store.readJson(btAccountKey), "password")), QString());
      QCOMPARE(loadBtAccount(&store)["password"], " pw with blanks ");

      rememberBtAccount(&store, Json{{"username", "13800000000"}, {"password", "other"}, {"cache", false}});
      QVERIFY(!store.readSecret(btAccountSecretName));
      QCOMPARE(loadBtAccount(&store)["password"], "");
      QCOMPARE(loadBtAccount(&store)["cache"], false);

      store.writeText(btAccountKey, QStringLiteral("not json"));
      QCOMPARE(loadBtAccount(&store)["username"], "");
    }
    {
      // An earlier build wrote the password in the clear: it is still read, then moved.
      SettingsStore store(file, secrets);
      QVERIFY(QCoro::waitFor(store.load()));
      store.writeJson(btAccountKey, Json{{"username", "13900000000"}, {"password", "plain-old"}, {"cache", true}});
      const Json account = loadBtAccount(&store);
      QCOMPARE(account["password"], "plain-old");
      QCOMPARE(jsonText(jsonAt(store.readJson(btAccountKey), "password")), QString());
      QCOMPARE(store.readSecret(btAccountSecretName).value_or(QString()), QStringLiteral("plain-old"));
      QCOMPARE(loadBtAccount(&store)["password"], "plain-old");
    }
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("plain-old"));
  }

  // Refusals of a new key pair and a new server are local: nothing reaches the network.
  void localRefusals_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Json>("form");
    QTest::addColumn<QString>("msg");
    QTest::newRow("key without name") << "key" << Json{{"name", ""}, {"private_key", "x"}} << "请输入密钥对名称";
    QTest::newRow("key without private key") << "key" << Json{{"name", "a"}, {"private_key", ""}} << "RSA私钥不正确";
    const Json server{{"name", "1.2.3.4"}, {"port", 22}, {"user", "root"}, {"password", "pw"}, {"ssh_id", 0}};
    Json noName = server;
    noName["name"] = "";
    Json noPort = server;
    noPort["port"] = "";
    Json noUser = server;
    noUser["user"] = "";
    Json noLogin = server;
    noLogin["password"] = "";
    QTest::newRow("server without name") << "server" << noName << "请输入服务器IP";
    QTest::newRow("server without port") << "server" << noPort << "请输入端口";
    QTest::newRow("server without user") << "server" << noUser << "请输入SSH账号";
    QTest::newRow("server without login") << "server" << noLogin << "请输入密钥或者选择私钥";
  }

  void localRefusals()
  {
    QFETCH(QString, kind);
    QFETCH(Json, form);
    QFETCH(QString, msg);
    backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    const Json answer = QCoro::waitFor(kind == u"key" ? saveKeyPair(form) : saveServer(form));
    QCOMPARE(answer["code"], "-1");
    QCOMPARE(jsonText(answer["msg"]), msg);
  }

  // The key order of every request wrapper of the area, as the backend reads the parts. The
  // server and key-pair forms go with `method` after their own keys.
  void wireKeyOrder_data()
  {
    keyOrderColumns();
    keyOrderRowMethodPlaced("host.add", {"name", "port", "user", "password", "ssh_id", "alias", "panel_name",
                                         "bt_username", "method", "fail2ban_status"});
    keyOrderRowMethodPlaced("host.update", {"id", "name", "port", "user", "password", "ssh_id", "alias", "panel_name",
                                            "bt_username", "fail2ban_status", "method"});
    keyOrderRowMethodPlaced("host.delete", {"method", "host_id"});
    keyOrderRowMethodPlaced("host.config.set", {"method", "host_id", "fail2ban"});
    keyOrderRowMethodPlaced("ssh.search", {"method"});
    keyOrderRowMethodPlaced("ssh.delete", {"method", "ssh_id"});
    keyOrderRowMethodPlaced("rsa.make", {"method"});
    keyOrderRowMethodPlaced("ssh.add", {"name", "private_key", "public_key", "method"});
    keyOrderRowMethodPlaced("ssh.update",
                            {"id", "name", "create_time", "private_key", "public_key", "method", "ssh_id"});
    keyOrderRowMethodPlaced("cdn.account.delete", {"method", "id"});
    keyOrderRowMethodPlaced("bt.account.check", {"method", "username", "password"});
    keyOrderRowMethodPlaced("host.bt.bind", {"method", "host_id", "username", "password"});
    keyOrderRowMethodPlaced("bt.account.save", {"method", "username", "password"});
    keyOrderRowMethodPlaced("host.bt.default.get", {"method", "host_id", "type"});
    keyOrderRowMethodPlaced("host.bt.default.set", {"method", "host_id", "panel_url", "username", "password"});
  }
  void wireKeyOrder()
  {
    const Json newServer{{"name", "1.2.3.4"}, {"port", "22"}, {"user", "root"},     {"password", "pw"},
                         {"ssh_id", 0},       {"alias", ""},  {"panel_name", "bt"}, {"bt_username", ""}};
    // A record as the backend lists it, handed back after an edit (a second save included).
    Json server{{"id", 9}};
    for (auto it = newServer.begin(); it != newServer.end(); ++it)
      server[it.key()] = it.value();
    server["fail2ban_status"] = false;
    server["method"] = "host.update";
    const Json keyPair{{"id", 3},
                       {"name", "k"},
                       {"create_time", "2026"},
                       {"private_key", "enc"},
                       {"public_key", "pub"},
                       {"method", "ssh.update"},
                       {"ssh_id", 3}};
    const QHash<QString, WireSender> senders{
        {"host.add", [newServer] { return saveServer(newServer); }},
        {"host.update", [server] { return saveServer(server); }},
        {"host.delete", [] { return deleteServer(3); }},
        {"host.config.set",
         [] {
           return setServerFail2ban(3, Json{{"status", true}});
         }},
        {"ssh.search", [] { return searchKeyPairs(); }},
        {"ssh.delete", [] { return deleteKeyPair(3); }},
        {"rsa.make", [] { return makeKeyPair(); }},
        {"ssh.add",
         [] {
           return saveKeyPair(Json{{"name", "k"}, {"private_key", "pem"}, {"public_key", ""}});
         }},
        {"ssh.update", [keyPair] { return saveKeyPair(keyPair); }},
        {"cdn.account.delete", [] { return deleteCdnAccount(3); }},
        {"bt.account.check", [] { return checkBtAccount(QStringLiteral("13800000000"), QStringLiteral("p")); }},
        {"host.bt.bind", [] { return bindBtAccount(3, QStringLiteral("13800000000"), QStringLiteral("p")); }},
        {"bt.account.save", [] { return saveBtAccount(QStringLiteral("13800000000"), QStringLiteral("p")); }},
        {"host.bt.default.get", [] { return getBtPanelLogin(3, QStringLiteral("account")); }},
        {"host.bt.default.set",
         [] { return setBtPanelLogin(3, QStringLiteral("https://a"), QStringLiteral("u"), QStringLiteral("p")); }},
    };
    checkKeyOrder(senders);
  }

  void generatedKeyPairRoundTrip()
  {
    ServersFixture f;
    f.start();
    const Json made = QCoro::waitFor(makeKeyPair());
    QVERIFY2(isSuccess(made), made.dump().c_str());
    const QString privateKey = decryptText(jsonText(made["private_key"]), true);
    QVERIFY(privateKey.startsWith(QStringLiteral("-----BEGIN RSA PRIVATE KEY-----")));
    QVERIFY(isRsaPem(privateKey));
    QVERIFY(jsonText(made["public_key"]).startsWith(QStringLiteral("ssh-rsa AAAAB3NzaC1yc2E")));

    // Saved as generated: the encrypted private key goes back as it came.
    Json form{{"name", "office"}, {"private_key", made["private_key"]}, {"public_key", made["public_key"]}};
    const Json saved = QCoro::waitFor(saveKeyPair(form));
    QVERIFY2(isSuccess(saved), saved.dump().c_str());
    const Json record = saved["ssh"];
    QCOMPARE(record["name"], "office");
    QCOMPARE(record["public_key"], made["public_key"]);
    QCOMPARE(decryptText(jsonText(record["private_key"]), true), privateKey);

    // Imported without a public key: the backend derives it from the private key.
    const Json imported =
        QCoro::waitFor(saveKeyPair(Json{{"name", "pasted"}, {"private_key", toStd(privateKey)}, {"public_key", ""}}));
    QVERIFY2(isSuccess(imported), imported.dump().c_str());
    QCOMPARE(jsonText(imported["ssh"]["public_key"]).section(u' ', 1, 1),
             jsonText(made["public_key"]).section(u' ', 1, 1));

    // A pasted private key beside someone else's public key is refused.
    const Json other = QCoro::waitFor(makeKeyPair());
    const Json mismatched = QCoro::waitFor(
        saveKeyPair(Json{{"name", "mix"}, {"private_key", toStd(privateKey)}, {"public_key", other["public_key"]}}));
    QCOMPARE(jsonText(mismatched["msg"]), QStringLiteral("RSA公钥与私钥不匹配"));
    const Json garbage =
        QCoro::waitFor(saveKeyPair(Json{{"name", "junk"}, {"private_key", "not a key"}, {"public_key", ""}}));
    QCOMPARE(jsonText(garbage["msg"]), QStringLiteral("RSA私钥不正确"));

    // Renaming sends the whole record with ssh_id; the keys stay.
    Json renamed = record;
    renamed["name"] = "office-2";
    const Json updated = QCoro::waitFor(saveKeyPair(renamed));
    QVERIFY2(isSuccess(updated), updated.dump().c_str());
    QCOMPARE(updated["ssh"]["name"], "office-2");
    QCOMPARE(updated["ssh"]["public_key"], record["public_key"]);

    const Json list = QCoro::waitFor(searchKeyPairs());
    QCOMPARE(list["ssh_list"].size(), 2u);
    QCOMPARE(list["ssh_list"][0]["name"], "office-2");

    // A key pair a server logs in with cannot be deleted; an unused one can.
    const Json host = f.call({{"method", "host.add"},
                              {"name", "9.9.9.9"},
                              {"port", "22"},
                              {"user", "root"},
                              {"password", ""},
                              {"ssh_id", record["id"]},
                              {"alias", ""},
                              {"panel_name", "installed"},
                              {"bt_username", ""},
                              {"fail2ban_status", false}});
    QVERIFY2(host["code"] == 0, host.dump().c_str());
    QVERIFY(!isSuccess(QCoro::waitFor(deleteKeyPair(jsonInt(record["id"])))));
    QVERIFY(isSuccess(QCoro::waitFor(deleteKeyPair(jsonInt(imported["ssh"]["id"])))));
    QCOMPARE(QCoro::waitFor(searchKeyPairs())["ssh_list"].size(), 1u);
    f.stop();
  }

  // Before anybody has signed in there is no session key, and no private key is handed out.
  void noPrivateKeyWithoutSession()
  {
    StandinClient f;
    f.start();
    f.backend->setSessionKey(QString());
    QVERIFY(!isSuccess(QCoro::waitFor(makeKeyPair())));
    f.stop();
  }

  void keyPairStoredSealed()
  {
    ServersFixture f;
    f.start();
    const Json made = QCoro::waitFor(makeKeyPair());
    QVERIFY(isSuccess(QCoro::waitFor(
        saveKeyPair(Json{{"name", "k"}, {"private_key", made["private_key"]}, {"public_key", made["public_key"]}}))));
    QSqlQuery q(f.backend->database());
    QVERIFY(q.exec(QStringLiteral("SELECT private_key FROM ssh")));
    QVERIFY(q.next());
    QVERIFY(!q.value(0).toString().contains(QStringLiteral("PRIVATE KEY")));
    f.stop();
  }

  void cdnAccounts()
  {
    ServersFixture f;
    f.start();
    const Json api{{"account", "ops@example.com"}, {"key", " key-with-blanks "}};
    const Json added = QCoro::waitFor(saveCdnAccount(0, QStringLiteral("Cloudflare"), QString(), api));
    QVERIFY2(isSuccess(added), added.dump().c_str());
    const qint64 id = jsonInt(added["account"]["id"]);
    QVERIFY(id > 0);
    QCOMPARE(added["account"]["api"]["key"], " key-with-blanks ");
    QCOMPARE(added["account"]["base"], "Cloudflare");

    const Json changed = QCoro::waitFor(saveCdnAccount(id, QStringLiteral("Cloudflare"), QString(),
                                                       Json{{"account", "new@example.com"}, {"key", "k2"}}));
    QCOMPARE(changed["account"]["id"], id);
    QCOMPARE(changed["account"]["api"]["account"], "new@example.com");

    QCOMPARE(jsonText(QCoro::waitFor(saveCdnAccount(0, QStringLiteral("Cloudflare"), QString(),
                                                    Json{{"account", "no-at-sign"}, {"key", "k"}}))["msg"]),
             QStringLiteral("Cloudflare邮箱账号格式错误"));
    QVERIFY(!isSuccess(QCoro::waitFor(
        saveCdnAccount(0, QStringLiteral("Cloudflare"), QString(), Json{{"account", "a@b.cd"}, {"key", ""}}))));
    QVERIFY(!isSuccess(QCoro::waitFor(saveCdnAccount(id + 100, QStringLiteral("Cloudflare"), QString(), api))));

    const Json listed = QCoro::waitFor(searchCdnAccounts());
    QCOMPARE(listed["account_list"].size(), 1u);
    QCOMPARE(f.call({{"method", "cdn.account.get"}, {"id", id}})["account"]["api"]["account"], "new@example.com");

    QVERIFY(isSuccess(QCoro::waitFor(deleteCdnAccount(id))));
    QVERIFY(!isSuccess(QCoro::waitFor(deleteCdnAccount(id))));
    QCOMPARE(QCoro::waitFor(searchCdnAccounts())["account_list"].size(), 0u);
    f.stop();
  }
};

TARVIK_TEST_MAIN(ServerFormsTest)
#include "tst_server_forms.moc"
