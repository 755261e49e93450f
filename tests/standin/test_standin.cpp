/*
 * Exercises the standin backend: its multipart parser, both whole and fed in pieces, the folding
 * of form parts into a JSON request, the init rule, error answers and the guard, shared-key
 * reading and client encryption, website search and background tasks, several handlers, the HTTP
 * and WebSocket endpoints, and the norvane executable run as a child process. Tests that need a
 * backend start their own with startedBackend. They then talk to it either through handle, which
 * takes a JSON request directly, or over its local port with postForm. No backend state, such as
 * the initialised flag or stored websites, carries from one test to the next.
 */
#include "standin/standin_test_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <cstring>

namespace {

// "name=data" per text part, "name=@file:data" per file part.
QStringList describe(const QList<FormPart> &parts)
{
  // File bytes are read as UTF-8 so the expected strings in the data tables can be written as
  // plain text; isFile decides whether fileName and fileData or the text data is shown.
  QStringList out;
  for (const FormPart &p : parts)
    out << p.name + u'=' +
               (p.isFile() ? u'@' + p.fileName + u':' +
                                 QString::fromUtf8(reinterpret_cast<const char *>(p.fileData.data()),
                                                   qsizetype(p.fileData.size()))
                           : QString::fromStdString(p.data));
  return out;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data fills the table that QFETCH reads
// in X, so X runs once per row.
class StandinTest : public QObject {
  Q_OBJECT
private slots:
  void parseMultipart_data();
  void parseMultipart();
  void parseLargeBody();
  void foldParts_data();
  void foldParts();
  void initRule();
  void refusals_data();
  void refusals();
  void failingHandlerAndGuard();
  void sharedKey();
  void encryption_data();
  void encryption();
  void websiteSearch();
  void websiteTasks();
  void coreMethods();
  void httpRoundTrip();
  void statusStream();
  void norvaneProcess();
};

// Each row gives a Content-Type header, a raw body, whether parsing must succeed, and the describe
// output on success. formBody writes parts with the boundary XyZ, which is why the "other
// boundary" row renames XyZ in the body to make it disagree with kFormType.
void StandinTest::parseMultipart_data()
{
  QTest::addColumn<QByteArray>("contentType");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<QStringList>("expected");

  QTest::newRow("repeated names and brackets")
      << kFormType
      << formBody({{"method", {}, "web.search"}, {"ids", {}, "3"}, {"ids", {}, "5"}, {"sites[0][domain]", {}, "a.com"}})
      << true << QStringList{"method=web.search", "ids=3", "ids=5", "sites[0][domain]=a.com"};
  // The media type is matched without regard to case, and the boundary may be quoted and come
  // after other parameters.
  QTest::newRow("quoted boundary and extra parameters")
      << QByteArray("Multipart/Form-Data; charset=utf-8; boundary=\"XyZ\"") << formBody({{"a", {}, "1"}}) << true
      << QStringList{"a=1"};
  QTest::newRow("UTF-8 names and values, empty value")
      << kFormType << formBody({{"名称", {}, "测试网站"}, {"empty", {}, ""}}) << true
      << QStringList{"名称=测试网站", "empty="};
  // The file data holds CRLF followed by --XyY and a bare --, close to the delimiter CRLF--XyZ but
  // not equal to it, so the parser must match the whole boundary rather than stop at the first
  // dashes.
  QTest::newRow("file part keeps line breaks and dashes")
      << kFormType << formBody({{"file", "站点.hpk.gz", "line1\r\n--XyY\r\n--\r\n"}}) << true
      << QStringList{"file=@站点.hpk.gz:line1\r\n--XyY\r\n--\r\n"};
  // Text before the first delimiter and after the closing one is discarded, so only a=1 is
  // expected.
  QTest::newRow("preamble and epilogue ignored")
      << kFormType << QByteArray("ignored\r\n") + formBody({{"a", {}, "1"}}) + "epilogue" << true << QStringList{"a=1"};
  // A body holding only the closing delimiter is valid and yields an empty list.
  QTest::newRow("no parts") << kFormType << QByteArray("--XyZ--\r\n") << true << QStringList{};

  // Every row from here on must fail, and the test then only checks that some error text was set.
  QTest::newRow("not multipart") << QByteArray("application/json") << QByteArray("{}") << false << QStringList{};
  QTest::newRow("no boundary") << QByteArray("multipart/form-data") << formBody({{"a", {}, "1"}}) << false
                               << QStringList{};
  QTest::newRow("other boundary") << kFormType << formBody({{"a", {}, "1"}}).replace("XyZ", "Other") << false
                                  << QStringList{};
  // Without the closing --XyZ-- the body counts as incomplete, even though a whole part header and
  // value are present.
  QTest::newRow("no closing delimiter") << kFormType
                                        << QByteArray(
                                               "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue")
                                        << false << QStringList{};
  QTest::newRow("part without name") << kFormType
                                     << QByteArray("--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--")
                                     << false << QStringList{};
  QTest::newRow("part without disposition")
      << kFormType << QByteArray("--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--") << false << QStringList{};
  // The header block never reaches its empty line, so no part body can begin.
  QTest::newRow("headers never end") << kFormType << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"a\"")
                                     << false << QStringList{};
  QTest::newRow("empty body") << kFormType << QByteArray() << false << QStringList{};
}

// Checks the one-shot parser first, then replays the same body through MultipartReader in
// fixed-size pieces and demands the same verdict and the same error text.
void StandinTest::parseMultipart()
{
  QFETCH(QByteArray, contentType);
  QFETCH(QByteArray, body);
  QFETCH(bool, valid);
  QFETCH(QStringList, expected);

  QList<FormPart> parts;
  QString error;
  // The error pointer is optional; it is passed here so the piecewise reader's message can be
  // compared against it below.
  QCOMPARE(standin::parseMultipart(contentType, body, parts, &error), valid);
  if (valid)
    QCOMPARE(describe(parts), expected);
  else
    QVERIFY(!error.isEmpty());

  // As the body arrives from the network: in pieces cut anywhere, with the same outcome.
  for (const qsizetype piece : {1, 2, 3, 7, 64}) {
    // The reader gets the full body size up front, before any bytes arrive.
    standin::MultipartReader reader(contentType, body.size());
    bool fed = true;
    // Feeding stops at the first refused piece, since the loop tests fed. For a 20-byte body with
    // piece 7, pieces start at 0, 7 and 14, and std::min makes the last one 6 bytes long.
    for (qsizetype at = 0; at < body.size() && fed; at += piece)
      fed = reader.feed(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at)));
    // Short-circuit && calls finish only after every feed succeeded; on success the reader must
    // also report the same, empty, error text as the one-shot parser.
    QCOMPARE(fed && reader.finish(), valid);
    QCOMPARE(reader.error(), error);
    if (valid)
      QCOMPARE(describe(reader.takeParts()), expected);
  }
}

// A 6 MiB random file part between two text parts checks that parsing stays under two seconds and
// that the file bytes come back unchanged.
void StandinTest::parseLargeBody()
{
  // 6 * 1024 * 1024 = 6291456 is a multiple of 4, so the loop below fills every byte with whole
  // 32-bit words and never writes past the end.
  QByteArray blob(6 * 1024 * 1024, Qt::Uninitialized);
  auto *rng = QRandomGenerator::global();
  for (qsizetype i = 0; i < blob.size(); i += 4)
    *reinterpret_cast<quint32 *>(blob.data() + i) = rng->generate();
  // Random data will hold stray CR, LF and dash bytes, so the boundary search meets many partial
  // matches inside the file.
  const QByteArray body =
      formBody({{"method", {}, "app.pack.upload"}, {"file", "pack.hpk.gz", blob}, {"after", {}, "x"}});

  QElapsedTimer timer;
  timer.start();
  QList<FormPart> parts;
  QVERIFY(standin::parseMultipart(kFormType, body, parts));
  // The elapsed time goes into the failure message so a slow run shows how slow it was.
  QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
  QCOMPARE(parts.size(), 3);
  QVERIFY(parts[1].isFile());
  QCOMPARE(qsizetype(parts[1].fileData.size()), blob.size());
  QVERIFY(std::memcmp(parts[1].fileData.data(), blob.constData(), size_t(blob.size())) == 0);
  // The text part after the file proves the parser finds the delimiter that follows the large part
  // and carries on.
  QCOMPARE(parts[2].data, std::string("x"));
}

// Each row is a form body and the exact JSON text foldParts must produce, so the key order of the
// folded object is part of what is checked.
void StandinTest::foldParts_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("expected");

  QTest::newRow("scalars keep order") << formBody({{"method", {}, "web.search"}, {"page", {}, "1"}, {"gid", {}, ""}})
                                      << "{\"method\":\"web.search\",\"page\":\"1\",\"gid\":\"\"}";
  // A name that repeats becomes an array of its values in arrival order.
  QTest::newRow("repeated names become lists")
      << formBody({{"ids", {}, "3"}, {"ids", {}, "5"}, {"ids", {}, "8"}}) << "{\"ids\":[\"3\",\"5\",\"8\"]}";
  // Bracket paths nest into objects; indexes such as 0 and 1 become object keys, not array
  // positions.
  QTest::newRow("bracket paths become maps") << formBody({{"api[API_KEY]", {}, "k"},
                                                          {"sites[0][domain]", {}, "a.com"},
                                                          {"sites[0][title]", {}, "站"},
                                                          {"sites[1][domain]", {}, "b.com"}})
                                             << "{\"api\":{\"API_KEY\":\"k\"},\"sites\":{\"0\":{\"domain\":\"a.com\","
                                                "\"title\":\"站\"},\"1\":{\"domain\":\"b.com\"}}}";
  // Repeating a bracket path gives a list at the leaf, and empty brackets as in list[] collect
  // into a list under the bare name.
  QTest::newRow("repeated bracket path and empty brackets")
      << formBody({{"a[tags]", {}, "x"}, {"a[tags]", {}, "y"}, {"list[]", {}, "1"}, {"list[]", {}, "2"}})
      << "{\"a\":{\"tags\":[\"x\",\"y\"]},\"list\":[\"1\",\"2\"]}";
  // Names whose brackets do not form name[key] pairs are kept verbatim as plain keys.
  QTest::newRow("malformed brackets stay a plain name")
      << formBody({{"a[b", {}, "1"}, {"[x]", {}, "2"}, {"c]d[", {}, "3"}})
      << "{\"a[b\":\"1\",\"[x]\":\"2\",\"c]d[\":\"3\"}";
  // A file part folds to an object with its file name, byte count, content type and the data as a
  // bytes array holding one number per byte.
  QTest::newRow("file part") << formBody({{"file", "a.txt", "hello"}})
                             << "{\"file\":{\"file_name\":\"a.txt\",\"size\":5,\"content_type\":\"application/"
                                "octet-stream\",\"data\":{\"bytes\":[104,101,108,108,111],\"subtype\":null}}}";
  // Texts as Qt reads them, which is what the handlers do next.
  QTest::newRow("byte order mark dropped, invalid bytes replaced")
      << formBody({{"a", {}, "\xEF\xBB\xBFok"}, {"b", {}, "x\xE4\xB8y\xFF"}, {"c", {}, "\xF0\x9F\x8D\xB5"}})
      << QStringLiteral("{\"a\":\"ok\",\"b\":\"x\uFFFD\uFFFDy\uFFFD\",\"c\":\"\U0001F375\"}");
}

// A row only reaches foldParts after the one-shot parser has accepted its body.
void StandinTest::foldParts()
{
  QFETCH(QByteArray, body);
  QFETCH(QString, expected);
  QList<FormPart> parts;
  QVERIFY(standin::parseMultipart(kFormType, body, parts));
  Json folded;
  QVERIFY(standin::foldParts(parts, folded));
  // Comparing the dump text checks key order and escaping as well as the values.
  QCOMPARE(QString::fromStdString(folded.dump()), expected);
}

// Walks a fresh backend through the init rule: refusals before api.init, api.pid.get answering
// anyway, a failed init that leaves it uninitialised, and a successful init with agent_id.
void StandinTest::initRule()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  QVERIFY(!backend->initialised());

  // Before "api.init" only the process methods answer; the client spots re-initialisation by
  // the exact text "code":17, in the answer.
  const Json before = backend->handle({{"method", "web.group.search"}});
  // Checking the prefix of the serialised answer tests field order too, since code must be the
  // first key.
  QVERIFY(standin::answerText(before).startsWith("{\"code\":17,\""));
  QVERIFY(isChinese(QString::fromStdString(before["msg"].get<std::string>())));
  // An unknown method also gets 17 here, while after init it gets UnknownMethodCode, so the init
  // check happens before method lookup.
  JSON_COMPARE(backend->handle({{"method", "nope.unknown"}})["code"], 17);
  const Json pid = backend->handle({{"method", "api.pid.get"}});
  JSON_COMPARE(pid["code"], 0);
  // The backend runs inside this test process, so its pid is the application's own.
  QCOMPARE(pid["pid"].get<qint64>(), QCoreApplication::applicationPid());

  QVERIFY(backend->handle({{"method", "api.init"}})["code"] != 0); // agent_id missing
  QVERIFY(!backend->initialised());
  // agent_id is passed as text, as every form field arrives.
  const Json init = backend->handle({{"method", "api.init"}, {"agent_id", "1000"}});
  JSON_COMPARE(init["code"], 0);
  QVERIFY(init["config"].is_object());
  JSON_COMPARE(init["config"]["show_version"], true);
  JSON_COMPARE(init["config"]["auto_upgrade"], false);
  QVERIFY(backend->initialised());
  // The method refused before init now answers with code 0.
  JSON_COMPARE(backend->handle({{"method", "web.group.search"}})["code"], 0);
}

// Each row is a raw JSON request, the expected code, and a fragment its message must contain.
void StandinTest::refusals_data()
{
  QTest::addColumn<QString>("request");
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("msgPart");

  QTest::newRow("unknown method") << "{\"method\":\"no.such\"}" << int(standin::UnknownMethodCode)
                                  << "未知的接口: no.such";
  // A request without method is a bad request rather than an unknown method, and the message names
  // the missing field.
  QTest::newRow("no method") << "{\"page\":\"1\"}" << int(standin::BadRequestCode) << "method";
  QTest::newRow("missing key") << "{\"method\":\"script.history.delete\"}" << int(standin::BadRequestCode)
                               << "缺少参数: id";
  // Integers arrive as text; x1 does not read as a whole number, so the call is refused and the
  // message names the field.
  QTest::newRow("mistyped integer") << "{\"method\":\"script.history.delete\",\"id\":\"x1\"}"
                                    << int(standin::BadRequestCode) << "id";
  // One bad element, here a, is enough to refuse the whole ids list.
  QTest::newRow("mistyped list") << "{\"method\":\"web.search\",\"limit\":\"20\",\"ids\":[\"1\",\"a\"]}"
                                 << int(standin::BadRequestCode) << "ids";
  // An object where text is expected is refused rather than turned into text.
  QTest::newRow("nested value where text is due")
      << "{\"method\":\"script.history.search\",\"name\":{\"a\":\"b\"}}" << int(standin::BadRequestCode) << "name";
  // Well-formed requests that point at absent records get NotFoundCode instead of BadRequestCode.
  QTest::newRow("unknown account") << "{\"method\":\"ai.title.make\",\"api_id\":\"999\",\"ask\":\"茶叶\"}"
                                   << int(standin::NotFoundCode) << "AI账号不存在";
  QTest::newRow("missing record") << "{\"method\":\"web.get\",\"web_id\":\"42\"}" << int(standin::NotFoundCode)
                                  << "网站不存在";
}

// Each request runs through initialised, so these refusals come from the handlers and not from the
// init rule.
void StandinTest::refusals()
{
  QFETCH(QString, request);
  QFETCH(int, code);
  QFETCH(QString, msgPart);
  auto backend = startedBackend();
  QVERIFY(backend);
  const Json answer = initialised(*backend, Json::parse(request.toStdString()));
  QCOMPARE(answer["code"].get<int>(), code);
  const QString msg = QString::fromStdString(answer["msg"].get<std::string>());
  // Both checks go into one condition, and the message is printed when either fails.
  QVERIFY2(msg.contains(msgPart) && isChinese(msg), qPrintable(msg));
  // Refusals share the serialised form of other answers, with code as the first key.
  QVERIFY(standin::answerText(answer).startsWith("{\"code\":"));
}

// Registers three test methods and a guard, showing that exceptions become InternalErrorCode
// answers and that the guard blocks every method except the listed open one and the process
// methods.
void StandinTest::failingHandlerAndGuard()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  // Throwing std::runtime_error shows that exceptions besides Rejection are caught too.
  backend->registry().add(QStringLiteral("test.throw"),
                          [](standin::Call &) -> Json { throw std::runtime_error("boom"); });
  backend->registry().add(QStringLiteral("test.open"), [](standin::Call &) { return standin::ok(); });
  backend->registry().add(QStringLiteral("test.json"),
                          [](standin::Call &call) { return Json::parse(call.text("x").toStdString()); });
  // The guard lets a call through by returning nullopt and refuses it by returning an answer; the
  // second argument lists the methods exempt from it.
  backend->registry().setGuard(
      [](standin::Call &call) -> std::optional<Json> {
        if (call.text("access_token") == u"good")
          return std::nullopt;
        return standin::fail(-2, QStringLiteral("请先登录"));
      },
      {QStringLiteral("test.open")});

  // The good token gets past the guard, so the exception itself is what produces the answer.
  const Json thrown = initialised(*backend, {{"method", "test.throw"}, {"access_token", "good"}});
  QCOMPARE(thrown["code"].get<int>(), int(standin::InternalErrorCode));
  QCOMPARE(QString::fromStdString(thrown["msg"].get<std::string>()), QStringLiteral("服务内部错误"));
  // a parse error inside a handler is an internal error too, not a crash
  QCOMPARE(backend->handle({{"method", "test.json"}, {"x", "{"}, {"access_token", "good"}})["code"].get<int>(),
           int(standin::InternalErrorCode));

  // Without access_token the guard answers -2 before test.throw runs, so no internal error occurs.
  JSON_COMPARE(backend->handle({{"method", "test.throw"}})["code"], -2); // guarded
  JSON_COMPARE(backend->handle({{"method", "test.open"}})["code"], 0);   // open method
  JSON_COMPARE(backend->handle({{"method", "api.pid.get"}})["code"], 0); // process methods stay open
}

// Writes a config file with a shared_key field, points Options at it and expects Backend to read
// the key; readSharedKey on an absent file returns an empty string.
void StandinTest::sharedKey()
{
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backend.json"));
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("{\"shared_key\": \"Rq7vT2mXc9LpW4zH8nBf3KdY6sGj1aUe\"}");
  f.close();
  standin::Options options;
  options.sharedKeyFile = file;
  // The Backend is only constructed here, not started; its key is read from the file given in
  // options.
  QCOMPARE(Backend(options).sharedKey(), QStringLiteral("Rq7vT2mXc9LpW4zH8nBf3KdY6sGj1aUe"));
  QCOMPARE(standin::readSharedKey(dir.filePath(QStringLiteral("missing.json"))), QString());
}

// Each row pairs a key with a text to round-trip and a ciphertext with its known plaintext.
void StandinTest::encryption_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("plain");
  QTest::addColumn<QString>("knownCipher"); // made with the openssl command line tool
  QTest::addColumn<QString>("knownPlain");

  // The two rows cover a 32-character and a 16-character key.
  QTest::newRow("32-character key") << "Rq7vT2mXc9LpW4zH8nBf3KdY6sGj1aUe"
                                    << "{\"id\":1,\"name\":\"管理员\",\"uni_key\":\"a_b_c\"}"
                                    << "BcxuJUDuOX3mfyfyXO9j3Mla0Ebu29TVKAirwx3pQgk="
                                    << "{\"id\":1,\"name\":\"管理员\"}";
  QTest::newRow("16-character key") << "abcdefghijklmnop"
                                    << "密码 p@ss"
                                    << "muusWp+Ap5DWj3JxsmpCZg=="
                                    << "会话密钥";
}

void StandinTest::encryption()
{
  QFETCH(QString, key);
  QFETCH(QString, plain);
  QFETCH(QString, knownCipher);
  QFETCH(QString, knownPlain);

  // encryptForClient is static, so no backend is needed for these checks.
  const QString cipher = Backend::encryptForClient(plain, key);
  QVERIFY(!cipher.isEmpty());
  // Decrypting with the same key must give back the exact text, including the Chinese characters.
  QCOMPARE(Backend::decryptFromClient(cipher, key), std::optional<QString>(plain));
  // the two leading characters are random, so the same text encrypts differently
  QVERIFY(Backend::encryptForClient(plain, key) != cipher || Backend::encryptForClient(plain, key) != cipher);
  // The fixed cipher checks compatibility with output made outside this code, not just a round
  // trip.
  QCOMPARE(Backend::decryptFromClient(knownCipher, key), std::optional<QString>(knownPlain));

  QString wrongKey = key;
  // Only the first character changes, to y when it is already x, so wrongKey always differs from
  // key.
  wrongKey[0] = wrongKey[0] == u'x' ? u'y' : u'x';
  // A wrong key may give no result or other text; either way it must not be the plain text.
  QVERIFY(Backend::decryptFromClient(cipher, wrongKey) != std::optional<QString>(plain));
  // Text that is not base64 yields no result at all.
  QVERIFY(!Backend::decryptFromClient(QStringLiteral("not base64!"), key));
  // A 15-character key matches neither tested length, and encryptForClient returns an empty string
  // for it.
  QVERIFY(Backend::encryptForClient(plain, key.left(15)).isEmpty());
}

// Stores three websites through addWebsite and checks web.search filters, paging and ordering,
// web.get by id and by host and domain, and the per-group counts.
void StandinTest::websiteSearch()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json noRequest = Json::object();
  // A Call with an empty request and the backend's database lets the helpers run outside any
  // request.
  standin::Call call{*backend, noRequest, backend->database()};
  // Domains may be given as semicolon-separated text or as an array; the ids come out as 1, 2 and
  // 3 in this order.
  standin::addWebsite(
      call,
      {{"domain", "a.com;www.a.com"}, {"title", "茶叶商城"}, {"gid", 2}, {"host_id", 7}, {"host_name", "1.2.3.4"}});
  standin::addWebsite(
      call, {{"domain", Json::array({"B.com"})}, {"title", "博客"}, {"gid", 3}, {"host_id", 7}, {"msg", "正在安装"}});
  // Site 3 reuses a.com, but on host 8.
  standin::addWebsite(call,
                      {{"domain", "a.com"}, {"title", "另一台"}, {"host_id", 8}, {"tip", "证书将到期"}, {"status", 0}});
  QVERIFY_THROWS_EXCEPTION(standin::Rejection,
                           standin::addWebsite(call, {{"domain", "x.com;WWW.A.COM"}, {"host_id", 7}}));

  // Returns "total:ids", for example "3:3,2,1" for three sites listed newest first.
  auto ids = [&](Json request) {
    request["method"] = "web.search";
    const Json answer = backend->handle(request);
    QStringList out;
    for (const Json &w : answer["web_list"])
      out << QString::number(w["id"].get<qint64>());
    return QStringLiteral("%1:%2").arg(answer["total"].get<qint64>()).arg(out.join(u','));
  };
  QCOMPARE(ids({{"limit", "20"}}), QStringLiteral("3:3,2,1"));
  // Limit 2, page 2 skips ids 3 and 2 and leaves id 1, while total still counts all three.
  QCOMPARE(ids({{"limit", "2"}, {"page", "2"}}), QStringLiteral("3:1"));
  // Only site 2 was stored with a msg, so the task tab shows just it.
  QCOMPARE(ids({{"limit", "20"}, {"tap", "task"}}), QStringLiteral("1:2"));
  // Only site 3 was stored with a tip.
  QCOMPARE(ids({{"limit", "20"}, {"tap", "tip"}}), QStringLiteral("1:3"));
  // The installed tab leaves out site 3, the one stored with status 0.
  QCOMPARE(ids({{"limit", "20"}, {"tap", "installed"}}), QStringLiteral("2:2,1"));
  QCOMPARE(ids({{"limit", "20"}, {"ids", Json::array({"1", "3"})}}), QStringLiteral("2:3,1"));
  QCOMPARE(ids({{"limit", "20"}, {"status", "0"}}), QStringLiteral("1:3"));
  // An empty host_id adds no host filter, so only the group decides.
  QCOMPARE(ids({{"limit", "20"}, {"gid", "2"}, {"host_id", ""}}), QStringLiteral("1:1"));
  // gid 0 adds no group filter, so only host 8's site 3 is left.
  QCOMPARE(ids({{"limit", "20"}, {"gid", "0"}, {"host_id", "8"}}), QStringLiteral("1:3"));
  // All keywords must match: a.com fits sites 1 and 3, but only site 1's title holds 茶叶.
  QCOMPARE(ids({{"limit", "20"}, {"keywords", Json::array({"a.com", "茶叶"})}}), QStringLiteral("1:1"));
  // % is matched as a literal character, not as a wildcard, so no site matches.
  QCOMPARE(ids({{"limit", "20"}, {"keywords", Json::array({"%"})}}), QStringLiteral("0:"));
  // An order_by outside the accepted values keeps the default order, and the table is still there
  // for the web.get below.
  QCOMPARE(ids({{"limit", "20"}, {"order_by", "web.up_time desc; DROP TABLE websites"}}), QStringLiteral("3:3,2,1"));

  // The dump shows the field order and the domain text split into an array.
  const Json web = backend->handle({{"method", "web.get"}, {"web_id", "1"}})["web"];
  QVERIFY2(QString::fromStdString(web.dump())
               .startsWith(
                   QStringLiteral("{\"id\":1,\"domain\":[\"a.com\",\"www.a.com\"],\"title\":\"茶叶商城\",\"gid\":2,")),
           web.dump().c_str());
  JSON_COMPARE(web["ssl"], false);
  auto bound = [&](const char *host, const char *domain) {
    const Json a = backend->handle({{"method", "web.get"}, {"web_id", "0"}, {"host_id", host}, {"domain", domain}});
    return QString::fromStdString(a.value("domain", std::string("<none>")));
  };
  QCOMPARE(bound("7", "www.a.com"), QStringLiteral("www.a.com"));
  // b.com matches the stored B.com, so the lookup ignores case, and the domain that matched is the
  // one returned.
  QCOMPARE(bound("7", "new.com;b.com"), QStringLiteral("b.com"));
  // Host 9 holds no site, and the answer carries an empty domain rather than omitting it.
  QCOMPARE(bound("9", "a.com"), QString());

  const Json groups = backend->handle({{"method", "web.group.search"}})["group_list"];
  // Only one stored site falls in the second group listed.
  JSON_COMPARE(groups[1]["total_web"], 1);
}

// A task's message moves through its steps and ends with its tip and status; a stopped task
// leaves neither; a new task replaces a running one.
void StandinTest::websiteTasks()
{
  // Sites a and b go through install and ssl tasks; a short one that ends during the test, long
  // ones that must still be running when checked.
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json noRequest = Json::object();
  standin::Call call{*backend, noRequest, backend->database()};
  // Site a starts with status 0, so the status of 1 set when its task ends can be seen.
  const qint64 a = standin::addWebsite(call, {{"domain", "a.com"}, {"host_id", 1}, {"status", 0}});
  const qint64 b = standin::addWebsite(call, {{"domain", "b.com"}, {"host_id", 1}});
  auto site = [&](qint64 id) {
    return backend->handle({{"method", "web.get"}, {"web_id", std::to_string(id)}})["web"];
  };

  // Two step messages, 3000 for a task that ends while the test waits, a closing tip and a status
  // of 1.
  standin::startWebsiteTask(call, a,
                            {QStringLiteral("install"),
                             {QStringLiteral("正在下载"), QStringLiteral("正在解压")},
                             3000,
                             QStringLiteral("安装完成"),
                             1,
                             std::nullopt,
                             false});
  // 60000 keeps this task running for the whole test; it has one step, no tip and no status.
  standin::startWebsiteTask(
      call, b, {QStringLiteral("ssl"), {QStringLiteral("申请证书")}, 60000, {}, std::nullopt, std::nullopt, false});
  // The first step message is set as soon as the task starts.
  JSON_COMPARE(site(a)["msg"], "正在下载");
  QTRY_COMPARE_WITH_TIMEOUT(site(a)["msg"].get<std::string>(), std::string("正在解压"), testing::kComesWithinMs);
  // When the task ends its message is cleared; then the tip and status are checked.
  QTRY_COMPARE_WITH_TIMEOUT(site(a)["msg"].get<std::string>(), std::string(), testing::kComesWithinMs);
  JSON_COMPARE(site(a)["tip"], "安装完成");
  JSON_COMPARE(site(a)["status"], 1);

  // Stopping b clears both its message and its tip, since the stopped task never ends normally.
  standin::stopWebsiteTasks(call, {b});
  JSON_COMPARE(site(b)["msg"], "");
  JSON_COMPARE(site(b)["tip"], "");

  standin::startWebsiteTask(
      call, b, {QStringLiteral("ssl"), {QStringLiteral("第一次")}, 60000, {}, std::nullopt, std::nullopt, false});
  standin::startWebsiteTask(
      call, b, {QStringLiteral("ssl"), {QStringLiteral("第二次")}, 60000, {}, std::nullopt, std::nullopt, false});
  // The second start replaced the first, so its message is the one shown.
  JSON_COMPARE(site(b)["msg"], "第二次");
  const Json tasks = backend->handle({{"method", "web.search"}, {"tap", "task"}, {"limit", "20"}});
  // Site a's task has ended, so only b counts as having a task, and it counts once despite being
  // started twice.
  JSON_COMPARE(tasks["total"], 1);
}

// Covers account search, the category tree, AI titles and keywords, script history, ai.check and
// the language list on an initialised backend.
void StandinTest::coreMethods()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});

  // Every web account must carry API_KEY and MODEL in its api object.
  const Json web = backend->handle({{"method", "api.account.search"}, {"type", "web"}})["account_list"];
  QVERIFY(!web.empty());
  for (const Json &a : web) {
    JSON_COMPARE(a["type"], "web");
    QVERIFY(a["api"].is_object() && a["api"].contains("API_KEY") && a["api"].contains("MODEL"));
  }
  // An empty type lists accounts of every type, so more than the web ones.
  QVERIFY(backend->handle({{"method", "api.account.search"}, {"type", ""}})["account_list"].size() > web.size());

  // categories: a match keeps its ancestors, and every key is its parent's key plus 6 characters
  const Json cates = backend->handle({{"method", "article.cate.search"}, {"keywords", "热门"}})["cate_list"];
  // The match and its one ancestor come back, parent first.
  QCOMPARE(cates.size(), size_t(2));
  // The child's key begins with the parent's full 6-character key.
  QCOMPARE(cates[1]["uni_key"].get<std::string>().substr(0, 6), cates[0]["uni_key"].get<std::string>());
  JSON_COMPARE(cates[1]["path"], Json::array({"产品中心"}));

  // The first web account answers; ask is a list of prompt lines, and three titles are expected.
  const Json titles =
      backend->handle({{"method", "ai.title.make"},
                       {"api_id", std::to_string(web[0]["id"].get<int>())},
                       {"ask", Json::array({"为一家茶叶公司建站", "请根据上面的提示使用简体中文生成3个网站的标题"})}});
  JSON_COMPARE(titles["code"], 0);
  QCOMPARE(titles["title_list"].size(), size_t(3));
  QVERIFY(QString::fromStdString(titles["title_list"][0].get<std::string>()).contains(QStringLiteral("茶叶")));

  // The AI tools want a text account that holds its key.
  Json gpt;
  const Json textAccounts = backend->handle({{"method", "api.account.search"}, {"type", "text"}})["account_list"];
  for (const Json &a : textAccounts)
    if (a["name"] == "DeepSeek")
      gpt = a;
  const std::string gptId = std::to_string(gpt["id"].get<qint64>());
  // The api field is sent as JSON text, as a form would send it.
  JSON_COMPARE(backend->handle({{"method", "api.account.save"},
                                {"id", gptId},
                                {"name", "DeepSeek"},
                                {"type", "text"},
                                {"api", R"({"API_KEY":"sk-test","MODEL":"deepseek-chat"})"}})["code"],
               0);
  const Json keywords =
      backend->handle({{"method", "article.keywords.take"},
                       {"api_id", gptId},
                       {"content", "茶叶的种类很多。绿茶是茶叶中最常见的一种，茶叶产地遍布南方。"}})["keywords"];
  QVERIFY(!keywords.empty());
  // 茶叶 occurs three times in the content and must be the first keyword.
  JSON_COMPARE(keywords[0], "茶叶");

  // history: newest first, the same script again only moves up, deletion by id
  for (const char *script : {"{\"script_title\":\"一\"}", "{\"script_title\":\"二\"}", "{\"script_title\":\"一\"}"})
    JSON_COMPARE(
        backend->handle({{"method", "script.history.add"}, {"name", "ai_web_setup5"}, {"script", script}})["code"], 0);
  // Adding 一 again moved it to the top instead of adding a third entry.
  const Json list = backend->handle({{"method", "script.history.search"}, {"name", "ai_web_setup5"}})["script_list"];
  QCOMPARE(list.size(), size_t(2));
  JSON_COMPARE(list[0]["content"], "{\"script_title\":\"一\"}");
  QVERIFY(list[0]["title"].get<std::string>().find("一") != std::string::npos);
  // History is kept per name, so another name sees nothing.
  QCOMPARE(backend->handle({{"method", "script.history.search"}, {"name", "other"}})["script_list"].size(), size_t(0));
  // list[1] is 二, the older entry.
  const std::string id = std::to_string(list[1]["id"].get<int>());
  JSON_COMPARE(backend->handle({{"method", "script.history.delete"}, {"id", id}})["code"], 0);
  // Deleting the same id again fails because the entry is gone.
  QVERIFY(backend->handle({{"method", "script.history.delete"}, {"id", id}})["code"] != 0);

  JSON_COMPARE(backend->handle({{"method", "ai.check"}, {"prompt", "做一个茶叶网站"}})["code"], 0);
  // The first language in the list is id 1, 英语.
  JSON_COMPARE(backend->handle({{"method", "lan.search"}, {"g_name", ""}})["lan_list"][0],
               Json({{"id", 1}, {"name", "英语"}}));
}

// Drives the backend over real HTTP: the init rule, repeated and file parts from Qt's encoder, a
// bad body, static files, and exit.
void StandinTest::httpRoundTrip()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  backend->registry().addStatic(QStringLiteral("/static/pack.png"), QByteArray("PNGDATA"), QByteArray("image/png"));
  // The backend has already bound a port, so it is never 0 here.
  const quint16 port = backend->port();
  QVERIFY(port != 0);

  QByteArray type;
  // The exact bytes are compared, pinning field order and the message text.
  QCOMPARE(postForm(port, {{"method", "web.group.search"}}),
           QByteArray("{\"code\":17,\"msg\":\"接口未初始化，请重新连接\"}"));
  // type receives the Content-Type header of the reply.
  const QByteArray init = postForm(port, {{"method", "api.init"}, {"agent_id", "1000"}}, {}, &type);
  QCOMPARE(type, QByteArray("application/json"));
  QVERIFY(init.startsWith("{\"code\":0,"));

  // repeated parts, UTF-8 and a file part through Qt's own encoder
  backend->registry().add(QStringLiteral("test.echo"), [](standin::Call &call) {
    // list joins repeated parts, fileBytes gives the raw file, and sites arrives already folded
    // into an object.
    return standin::ok({{"keywords", call.list("keywords").join(u'|').toStdString()},
                        {"size", call.fileBytes("file").size()},
                        {"site", call.req.value("sites", Json())}});
  });
  // 2 MiB of file data goes through the network path, not just the in-memory parser.
  QByteArray blob(2 * 1024 * 1024, 'z');
  const Json echo = Json::parse(
      postForm(port,
               {{"method", "test.echo"}, {"keywords", "茶叶"}, {"keywords", "绿茶"}, {"sites[0][domain]", "a.com"}},
               {{"file", blob}})
          .toStdString());
  JSON_COMPARE(echo["keywords"], "茶叶|绿茶");
  JSON_COMPARE(echo["size"], blob.size());
  // Dumping sites checks that the bracket path was folded on the HTTP path too.
  QCOMPARE(echo["site"].dump(), "{\"0\":{\"domain\":\"a.com\"}}");

  // a body that is not multipart is refused with a Chinese message, not dropped
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest raw(QUrl(QStringLiteral("http://127.0.0.1:%1/api_v1").arg(port)));
  // The boundary abc never appears in the body, so parsing fails.
  raw.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=abc"));
  QNetworkReply *bad = manager.post(raw, QByteArray("garbage"));
  QSignalSpy badDone(bad, &QNetworkReply::finished);
  QVERIFY(badDone.wait(testing::kComesWithinMs));
  const Json badAnswer = Json::parse(bad->readAll().toStdString());
  // The bad body still gets a JSON answer with BadRequestCode.
  QCOMPARE(badAnswer["code"].get<int>(), int(standin::BadRequestCode));
  QVERIFY(isChinese(QString::fromStdString(badAnswer["msg"].get<std::string>())));
  bad->deleteLater();

  // statics over GET; unknown paths are 404
  auto get = [&](const QString &path, QByteArray *body) {
    QNetworkReply *reply =
        manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(testing::kComesWithinMs);
    *body = reply->readAll();
    reply->deleteLater();
    // deleteLater only deletes once control returns to the event loop, so reading the status here
    // is still valid.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  };
  QByteArray body;
  QCOMPARE(get(QStringLiteral("/static/pack.png"), &body), 200);
  QCOMPARE(body, QByteArray("PNGDATA"));
  // Unknown paths get status 404.
  QCOMPARE(get(QStringLiteral("/static/none.png"), &body), 404);

  // "api.exit" answers first, then asks to exit; the port closes on stop()
  QSignalSpy exitSpy(backend.get(), &Backend::exitRequested);
  // The answer arrives before the exit signal, so the client learns the call succeeded.
  QVERIFY(postForm(port, {{"method", "api.exit"}}).startsWith("{\"code\":0,"));
  QVERIFY(exitSpy.wait(testing::kComesWithinMs));
  backend->stop();
  // After stop nothing listens on the port, and postForm gives back an empty array.
  QCOMPARE(postForm(port, {{"method", "api.pid.get"}}), QByteArray());
}

// The status socket sends nothing until a server name arrives, then streams provider output for
// the latest name.
void StandinTest::statusStream()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  // The provider echoes the name it is called with, so each message shows which name it was made
  // for.
  backend->registry().setStatusProvider([](Backend &, const QString &name) {
    return Json{{"logs", Json::array()}, {"system", {{"name", name.toStdString()}, {"cpu", 12}}}};
  });

  QWebSocket socket;
  QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
  QVERIFY(openStatusStream(socket, backend->port()));
  // Silence for 300 ms shows the stream waits for a name.
  QVERIFY(testing::staysTrueFor(300, [&messages] { return messages.isEmpty(); })); // nothing before a server is named

  socket.sendTextMessage(QStringLiteral("1.2.3.4"));
  QVERIFY(messages.wait(testing::kComesWithinMs));
  const Json first = Json::parse(messages.takeFirst().at(0).toString().toStdString());
  JSON_COMPARE(first["system"]["name"], "1.2.3.4");

  // The newest name replaces the old one; other messages may still arrive before the switch.
  socket.sendTextMessage(QStringLiteral("服务器.example"));
  QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() &&
                               Json::parse(messages.last().at(0).toString().toStdString())["system"]["name"] ==
                                   "服务器.example",
                           2500);
  // and it keeps streaming once a second
  const qsizetype seen = messages.size();
  // One more message within 2500 ms shows the stream keeps running.
  QTRY_VERIFY_WITH_TIMEOUT(messages.size() > seen, 2500);
  socket.close();
}

// Runs the norvane executable at TARVIK_NORVANE_PATH, reads its port from its first output line,
// calls it over HTTP, then checks that a taken port makes it fail.
void StandinTest::norvaneProcess()
{
  QProcess norvane;
  norvane.setProgram(QStringLiteral(TARVIK_NORVANE_PATH));
  // With port 0 the process picks a free port and prints it.
  norvane.setArguments(
      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), QStringLiteral(":memory:")});
  norvane.start();
  QVERIFY(norvane.waitForStarted(testing::kComesWithinMs));
  QTRY_VERIFY_WITH_TIMEOUT(norvane.canReadLine(), testing::kComesWithinMs);
  const QString line = QString::fromUtf8(norvane.readLine()).trimmed();
  const quint16 port = line.section(u':', -1).toUShort();
  QVERIFY2(port != 0, qPrintable(line));

  const Json pid = Json::parse(postForm(port, {{"method", "api.pid.get"}}).toStdString());
  // The pid comes from the child process, not from this test.
  QCOMPARE(pid["pid"].get<qint64>(), norvane.processId());
  QVERIFY(postForm(port, {{"method", "api.exit"}}).startsWith("{\"code\":0,"));
  QVERIFY(norvane.waitForFinished(testing::kComesWithinMs));
  // api.exit ends the process normally, with exit code 0.
  QCOMPARE(norvane.exitCode(), 0);

  // a taken port is reported, not ignored
  auto holder = startedBackend();
  QVERIFY(holder);
  // The second process is given holder's port, which is already in use.
  QProcess second;
  second.start(QStringLiteral(TARVIK_NORVANE_PATH), {QStringLiteral("--port"), QString::number(holder->port()),
                                                     QStringLiteral("--db"), QStringLiteral(":memory:")});
  QVERIFY(second.waitForFinished(testing::kComesWithinMs));
  QVERIFY(second.exitCode() != 0);
  // It must fail with a nonzero exit code and an error on stderr containing 无法.
  QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("无法")));
}

TARVIK_TEST_GUILESS_MAIN(StandinTest)
#include "test_standin.moc"
