#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/platform.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "standin_backend/standin.h"
#include "support/fake_backend.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarvik;
using WrapperCall = std::function<QCoro::Task<Json>()>;
// Declared so that Json values and wrapper calls can be columns in data-driven tests.
Q_DECLARE_METATYPE(tarvik::Json)
Q_DECLARE_METATYPE(WrapperCall)

namespace {

// "name=text" per text part, "name=@file:bytes" per file part, in wire order.
QStringList describe(const QList<ReadPart> &parts)
{
  // A part with an empty fileName is text and gives "name=text"; any other part gives
  // "name=@file:bytes", e.g. "file=@a.txt:alpha".
  QStringList out;
  for (const ReadPart &p : parts)
    out << (p.fileName.isEmpty()
                ? p.name + QLatin1Char('=') + QString::fromUtf8(p.data)
                : p.name + QStringLiteral("=@") + p.fileName + QLatin1Char(':') + QString::fromUtf8(p.data));
  return out;
}

FakeAnswer json(const char *body)
{
  return FakeAnswer{body};
}

} // namespace

class RequestClientTest : public QObject {
  Q_OBJECT
private:
  // Lives for the whole test case and holds a.txt ("alpha") and 图片.png ("beta"); the non-ASCII
  // name checks that file names survive encoding.
  QTemporaryDir m_dir;
  QString m_fileA;
  QString m_fileB;

private slots:
  void initTestCase()
  {
    QVERIFY(m_dir.isValid());
    m_fileA = m_dir.filePath(QStringLiteral("a.txt"));
    m_fileB = m_dir.filePath(QStringLiteral("图片.png"));
    QFile a(m_fileA);
    QVERIFY(a.open(QIODevice::WriteOnly));
    a.write("alpha");
    a.close();
    QFile b(m_fileB);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // b is closed by its destructor when initTestCase returns, so "beta" is on disk before any
    // test reads it.
    b.write("beta");
  }

  void init() { resetGlobalState(); }

  void partText_data()
  {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << Json("中文 a") << QStringLiteral("中文 a");
    QTest::newRow("integer") << Json(42) << QStringLiteral("42");
    QTest::newRow("negative") << Json(-7) << QStringLiteral("-7");
    // Reals always keep a decimal point and use the shortest digits that read back to the same
    // double, so 0.1 + 0.2 gives 0.30000000000000004; null gives a null string.
    QTest::newRow("whole real keeps .0") << Json(2.0) << QStringLiteral("2.0");
    QTest::newRow("real 0.1 shortest") << Json(0.1) << QStringLiteral("0.1");
    QTest::newRow("real sum shortest") << Json(0.1 + 0.2) << QStringLiteral("0.30000000000000004");
    QTest::newRow("true") << Json(true) << QStringLiteral("true");
    QTest::newRow("false") << Json(false) << QStringLiteral("false");
    QTest::newRow("null") << Json() << QString();
  }
  void partText()
  {
    QFETCH(Json, value);
    QFETCH(QString, text);
    QCOMPARE(tarvik::partText(value), text);
  }

  void encodeMultipart_data()
  {
    QTest::addColumn<Json>("request");
    QTest::addColumn<QStringList>("parts");
    // An empty list gives no part at all, false gives the text "false", and null gives a part with
    // an empty value.
    QTest::newRow("empty list, false, null")
        << Json::parse("{\"method\":\"web.search\",\"ids\":[],\"check_all\":false,\"gid\":null}")
        << QStringList{"method=web.search", "check_all=false", "gid="};
    QTest::newRow("repeated list parts") << Json::parse("{\"ids\":[3,5],\"status\":[1]}")
                                         << QStringList{"ids=3", "ids=5", "status=1"};
    // Maps flatten into bracketed keys, with list positions as indexes; the empty map "none" gives
    // no part.
    QTest::newRow("nested maps and lists")
        << Json::parse("{\"sites\":[{\"domain\":\"a.com\",\"gid\":2},{\"domain\":\"b.com\"}],\"api\":{\"name\":\"n\","
                       "\"key\":{\"k\":1.5}},\"none\":{}}")
        << QStringList{"sites[0][domain]=a.com", "sites[0][gid]=2", "sites[1][domain]=b.com", "api[name]=n",
                       "api[key][k]=1.5"};
    // An inner list repeats its items under the outer index: [[1,2],[],["x"]] gives m[0]=1, m[0]=2
    // and m[2]=x, while the empty list at index 1 gives nothing.
    QTest::newRow("list inside list") << Json::parse("{\"m\":[[1,2],[],[\"x\"]]}")
                                      << QStringList{"m[0]=1", "m[0]=2", "m[2]=x"};
    QTest::newRow("reals and booleans") << Json::parse("{\"a\":2.0,\"b\":0.1,\"c\":true,\"d\":-1.5}")
                                        << QStringList{"a=2.0", "b=0.1", "c=true", "d=-1.5"};
    QTest::newRow("utf-8 text") << Json::parse("{\"title\":\"中文 标题\"}") << QStringList{"title=中文 标题"};
  }
  void encodeMultipart()
  {
    QFETCH(Json, request);
    QFETCH(QStringList, parts);
    const MultipartBody body = tarvik::encodeMultipart(request);
    QVERIFY(body.ok);
    QVERIFY(body.contentType.startsWith("multipart/form-data; boundary="));
    // readForm parses the body back into parts by the boundary in the content type, so wire order
    // and content are checked together.
    QCOMPARE(describe(readForm(body.contentType, body.device->readAll())), parts);
  }

  // File parts go after every text part whatever their place in the request; makeFileValue's
  // second argument sends a file under another name.
  void filePartsComeLast()
  {
    Json request = Json::object();
    request["method"] = "image.import";
    request["file"] = makeFileValue(m_fileA);
    request["name"] = "x";
    request["files"] = Json::array({makeFileValue(m_fileB), makeFileValue(m_fileA, QStringLiteral("renamed.txt"))});
    request["id"] = 9;
    const MultipartBody body = tarvik::encodeMultipart(request);
    QVERIFY(body.ok);
    const QList<ReadPart> parts = readForm(body.contentType, body.device->readAll());
    QCOMPARE(describe(parts), (QStringList{"method=image.import", "name=x", "id=9", "file=@a.txt:alpha",
                                           "files=@图片.png:beta", "files=@renamed.txt:alpha"}));
    // File parts carry application/octet-stream and text parts carry no content type.
    QCOMPARE(parts.at(3).contentType, QByteArray("application/octet-stream"));
    QVERIFY(parts.at(0).contentType.isEmpty());

    // A file missing at encoding time fails the whole body up front: no device, and an error
    // naming only the file's name.
    request["missing"] = makeFileValue(m_dir.filePath(QStringLiteral("gone.bin")));
    const MultipartBody broken = tarvik::encodeMultipart(request);
    QVERIFY(!broken.ok);
    QVERIFY(!broken.device);
    QCOMPARE(broken.error, QStringLiteral("无法读取文件：gone.bin"));
  }

  // File bytes are read from disk while the body is sent, in whatever pieces the network layer
  // asks for, and again after a rewind; a file that changed since the body was made fails the
  // read instead of sending a body of the wrong length.
  void filePartsStreamFromDisk_data()
  {
    QTest::addColumn<QByteArray>("change"); // what happens to the file after encoding
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArray>("sent"); // the file part's bytes; empty: the read fails
    QTest::newRow("whole") << QByteArray() << 4096 << QByteArray("0123456789");
    QTest::newRow("pieces of 1") << QByteArray() << 1 << QByteArray("0123456789");
    QTest::newRow("pieces of 7") << QByteArray() << 7 << QByteArray("0123456789");
    QTest::newRow("same length, new bytes") << QByteArray("rewrite") << 4096 << QByteArray("abcdefghij");
    QTest::newRow("removed") << QByteArray("remove") << 4096 << QByteArray();
    QTest::newRow("shorter") << QByteArray("shrink") << 4096 << QByteArray();
  }
  void filePartsStreamFromDisk()
  {
    QFETCH(QByteArray, change);
    QFETCH(int, chunk);
    QFETCH(QByteArray, sent);
    const QString path = m_dir.filePath(QStringLiteral("stream.bin"));
    const auto writeFile = [&path](const QByteArray &bytes) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(bytes);
    };
    // The body's length is fixed from these 10 bytes at encoding time, so a later file of another
    // length cannot be sent in full.
    writeFile("0123456789");
    const QString empty = m_dir.filePath(QStringLiteral("empty.txt"));
    // A zero-length file, sent as "none.txt", checks that an empty file part still appears in the
    // form.
    QFile(empty).open(QIODevice::WriteOnly);
    Json request = Json::object();
    request["method"] = "app.pack.upload";
    request["file"] = makeFileValue(path);
    request["empty"] = makeFileValue(empty, QStringLiteral("none.txt"));
    const MultipartBody body = tarvik::encodeMultipart(request);
    QVERIFY(body.ok);
    // Each change happens after the body was made and before any byte is read.
    if (change == "rewrite")
      writeFile("abcdefghij");
    else if (change == "remove")
      QFile::remove(path);
    else if (change == "shrink")
      writeFile("01234");

    MultipartDevice *device = body.device.get();
    QByteArray bytes;
    // The loop stops at atEnd or at an empty piece, which is how a failed file read shows to a
    // reader.
    while (!device->atEnd()) {
      const QByteArray piece = device->read(chunk);
      if (piece.isEmpty())
        break;
      bytes += piece;
    }
    if (sent.isEmpty()) {
      QCOMPARE(device->failedFileName(), QStringLiteral("stream.bin"));
      QCOMPARE(device->errorString(), QStringLiteral("无法读取文件：stream.bin"));
      // A failed read stops short of the length the device announced.
      QVERIFY(bytes.size() < device->size());
    } else {
      QCOMPARE(bytes.size(), device->size());
      QCOMPARE(
          describe(readForm(body.contentType, bytes)),
          (QStringList{"method=app.pack.upload", "file=@stream.bin:" + QString::fromLatin1(sent), "empty=@none.txt:"}));
      QVERIFY(device->seek(0)); // a resend on a new connection reads it all again
      QCOMPARE(device->readAll(), bytes);
    }
  }

  // A file part goes over the wire from disk; one that cannot be opened sends nothing at all.
  void filePartsOverTheWire()
  {
    // A filled config keeps "api.init" and the resend out of the backend's request list.
    GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([](const QString &, int) { return json("{\"code\":0}"); });
    backendBaseUrl = fake.url();
    const QString path = m_dir.filePath(QStringLiteral("pack.hpk.gz"));
    // Slightly over 3 MiB, filled with a pattern of period 251, so a dropped, repeated or
    // misplaced chunk would change the bytes the backend receives.
    QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
      content[i] = char((i * 131) % 251);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    Json request = Json::object();
    request["method"] = "app.pack.upload";
    request["file"] = makeFileValue(path);
    QVERIFY(isSuccess(QCoro::waitFor(callApi(request))));
    QCOMPARE(fake.requests().size(), 1);
    // The second part of the first request: the file, after the "method" text part.
    QCOMPARE(fake.requests().at(0).at(1).fileName, QStringLiteral("pack.hpk.gz"));
    QVERIFY(fake.requests().at(0).at(1).data == content);

    // A file that cannot be opened makes callApi answer code -1 with the read error, and the
    // backend's request count stays at 1.
    request["file"] = makeFileValue(m_dir.filePath(QStringLiteral("gone.hpk.gz")));
    const Json answer = QCoro::waitFor(callApi(request));
    QCOMPARE(jsonInt(answer["code"]), -1);
    QCOMPARE(answerMessage(answer), QStringLiteral("无法读取文件：gone.hpk.gz"));
    QCOMPARE(fake.requests().size(), 1);
  }

  void firstRequestInitialisesThenResends()
  {
    // index counts the backend's requests from 0, so the resent "host.search" is answered with
    // call 2, which shows the caller got the resend's answer.
    FakeBackend fake([](const QString &method, int index) {
      if (method == QLatin1String("api.init"))
        return json("{\"code\":0,\"config\":{\"site_url\":\"https://example.test\"}}");
      return FakeAnswer{QByteArray("{\"code\":0,\"call\":") + QByteArray::number(index) + "}"};
    });
    backendBaseUrl = fake.url();
    Json request = Json::object();
    request["method"] = "host.search";
    const Json answer = QCoro::waitFor(callApi(request));
    QCOMPARE(fake.methods(), (QStringList{"host.search", "api.init", "host.search"}));
    QCOMPARE(jsonInt(answer["call"]), 2);
    // "api.init" goes out with agent_id=1000 and no other fields.
    QCOMPARE(describe(fake.requests().at(1)), (QStringList{"method=api.init", "agent_id=1000"}));
    QCOMPARE(jsonText(GlobalState::backendConfig["site_url"]), QStringLiteral("https://example.test"));

    // Filled once: the next request goes out alone.
    QCoro::waitFor(callApi(request));
    QCOMPARE(fake.methods().size(), 4);
  }

  void codeSeventeen_data()
  {
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<QStringList>("methods");
    // Code 17 at the top level triggers init and a resend wherever the key sits; the same bytes
    // inside a string or a nested map do not.
    QTest::newRow("code 17 first") << QByteArray("{\"code\":17,\"msg\":\"未初始化\"}")
                                   << QStringList{"web.get", "api.init", "web.get"};
    QTest::newRow("code 17 as last key") << QByteArray("{\"msg\":\"未初始化\",\"code\":17}")
                                         << QStringList{"web.get", "api.init", "web.get"};
    QTest::newRow("article body holds the sequence")
        << QByteArray("{\"code\":0,\"web\":{\"body\":\"{\\\"code\\\":17,\\\"x\\\":1}\"}}") << QStringList{"web.get"};
    QTest::newRow("nested code 17") << QByteArray("{\"code\":0,\"data\":{\"code\":17,\"a\":1}}")
                                    << QStringList{"web.get"};
  }
  void codeSeventeen()
  {
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QStringList, methods);
    // The config is filled, so code 17 is the only reason for an init in these rows.
    GlobalState::backendConfig = Json{{"site_url", "x"}};
    FakeBackend fake([&](const QString &method, int index) {
      if (method == QLatin1String("api.init"))
        return json("{\"code\":0,\"config\":{\"site_url\":\"y\"}}");
      // Only the first request gets the row's answer; the resend gets "resent":true.
      return index == 0 ? FakeAnswer{firstAnswer} : json("{\"code\":0,\"resent\":true}");
    });
    backendBaseUrl = fake.url();
    Json request = Json::object();
    request["method"] = "web.get";
    const QString text = QCoro::waitFor(sendApiRequest(request));
    QCOMPARE(fake.methods(), methods);
    // Without a resend the text is the body byte for byte, since each such body here is already in
    // compact form.
    if (methods.size() == 1)
      QCOMPARE(text.toUtf8(), firstAnswer);
    else
      QVERIFY(jsonBool(decodeAnswer(text)["resent"]));
  }

  void initialisationIsBounded_data()
  {
    QTest::addColumn<bool>("configFilled");
    QTest::addColumn<QByteArray>("initAnswer");
    QTest::addColumn<QByteArray>("answer");
    // Two ways for init never to succeed: the backend keeps answering 17 after init, or init
    // answers without a config, so the config stays empty.
    QTest::newRow("backend keeps answering 17")
        << true << QByteArray("{\"code\":17,\"msg\":\"x\"}") << QByteArray("{\"code\":17,\"msg\":\"x\"}");
    QTest::newRow("init never gives a config") << false << QByteArray("{\"code\":0}") << QByteArray("{\"code\":0}");
  }
  void initialisationIsBounded()
  {
    QFETCH(bool, configFilled);
    QFETCH(QByteArray, initAnswer);
    QFETCH(QByteArray, answer);
    if (configFilled)
      GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([&](const QString &method, int) {
      return FakeAnswer{method == QLatin1String("api.init") ? initAnswer : answer};
    });
    backendBaseUrl = fake.url();
    const Json result = QCoro::waitFor(callApi(Json{{"method", "host.get"}}));
    QCOMPARE(fake.methods(),
             (QStringList{"host.get", "api.init", "host.get", "api.init", "host.get", "api.init", "host.get"}));
    QVERIFY(!isSuccess(result));
    QVERIFY(answerMessage(result).contains(QStringLiteral("初始化")));
  }

  void transportFailures_data()
  {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("method");
    QTest::newRow("nobody listening") << false << QStringLiteral("host.search");
    // A quote in the method name still ends the message with the raw method.
    QTest::newRow("quote in the method") << false << QStringLiteral("a\"b");
    QTest::newRow("status 500") << true << QStringLiteral("host.search");
  }
  void transportFailures()
  {
    QFETCH(bool, listening);
    QFETCH(QString, method);
    FakeBackend fake([](const QString &, int) {
      // Status 500 counts as a transport failure even though the body says code 0.
      return FakeAnswer{"{\"code\":0}", "application/json", QHttpServerResponse::StatusCode::InternalServerError};
    });
    backendBaseUrl = listening ? fake.url() : QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    QElapsedTimer clock;
    clock.start();
    const Json answer = QCoro::waitFor(callApi(Json{{"method", toStd(method)}}));
    // The failure comes back within five seconds, not after a long retry.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(jsonInt(answer["code"]), 101);
    const QString msg = answerMessage(answer);
    QVERIFY2(msg.startsWith(QStringLiteral("网络连接失败01:")), qPrintable(msg));
    QVERIFY2(msg.endsWith(QStringLiteral(" : ") + method), qPrintable(msg));
    // A transport failure sends no "api.init" and leaves the config empty.
    QVERIFY(!fake.methods().contains(QStringLiteral("api.init")));
    QVERIFY(GlobalState::backendConfig.empty());
  }

  // The answer text is the map's compact form whatever the body looks like; a body that already
  // is that form is handed back as it came.
  void answerTextIsCompactForm_data()
  {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("kept");
    QTest::newRow("compact")
        << QByteArray("{\"code\":0,\"b\":[1,-2,true,null],\"a\":\"中\\\"\\\\\\n\\u001f\",\"f\":0.25,\"m\":{}}") << true;
    QTest::newRow("large whole number") << QByteArray("{\"code\":0,\"n\":18446744073709551615}") << true;
    QTest::newRow("blanks") << QByteArray("{ \"code\":0}") << false;
    QTest::newRow("escaped slash") << QByteArray("{\"code\":0,\"u\":\"a\\/b\"}") << false;
    QTest::newRow("escaped Chinese") << QByteArray("{\"code\":0,\"u\":\"\\u4e2d\"}") << false;
    QTest::newRow("upper-case escape") << QByteArray("{\"code\":0,\"u\":\"\\u001F\"}") << false;
    QTest::newRow("long escape of a tab") << QByteArray("{\"code\":0,\"u\":\"\\u0009\"}") << false;
    QTest::newRow("trailing zero") << QByteArray("{\"code\":0,\"f\":1.50}") << false;
    QTest::newRow("exponent") << QByteArray("{\"code\":0,\"f\":1e2}") << false;
    QTest::newRow("negative zero") << QByteArray("{\"code\":0,\"f\":-0}") << false;
    QTest::newRow("key given twice") << QByteArray("{\"code\":0,\"a\":1,\"a\":2}") << false;
    QTest::newRow("byte-order mark, dropped") << QByteArray("\xEF\xBB\xBF{\"code\":0}") << true;
  }
  void answerTextIsCompactForm()
  {
    QFETCH(QByteArray, body);
    QFETCH(bool, kept);
    const DecodedAnswer decoded = decodeAnswerBody(body, QStringLiteral("application/json"));
    QVERIFY(isSuccess(decoded.answer));
    // The text matches the map's dump whether it was kept or rebuilt.
    QCOMPARE(answerText(decoded), QString::fromStdString(decoded.answer.dump()));
    QCOMPARE(decoded.text.has_value(), kept);
  }

  void answerTexts()
  {
    GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([](const QString &method, int) {
      if (method == QLatin1String("plain"))
        return FakeAnswer{"oops", "text/plain"};
      // The answer's keys keep their order, so "b" still comes before "a" once blanks are removed.
      return json("{ \"code\" : 0 ,\n \"b\": [1, 2], \"a\": \"中\" }");
    });
    backendBaseUrl = fake.url();
    Json request = Json::object();
    request["method"] = "json";
    QCOMPARE(QCoro::waitFor(sendApiRequest(request)), QStringLiteral("{\"code\":0,\"b\":[1,2],\"a\":\"中\"}"));
    request["method"] = "plain";
    const QString text = QCoro::waitFor(sendApiRequest(request));
    // A non-JSON body comes back as its raw text, and only decoding it gives the code -1 failure;
    // a top-level array fails the same way.
    QCOMPARE(text, QStringLiteral("oops"));
    const Json decoded = decodeAnswer(text);
    QCOMPARE(jsonInt(decoded["code"]), -1);
    QVERIFY(!answerMessage(decoded).isEmpty());
    QCOMPARE(jsonInt(decodeAnswer(QStringLiteral("[1,2]"))["code"]), -1);
  }

  // Byte-order marks at the start of an answer are dropped, however many, on the map road and the
  // text road alike, so both give the same map whatever the content type says (two marks before
  // "{}" once made the roads disagree).
  void byteOrderMarks_data()
  {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isMap"); // decodes to the body's own map, not the format failure
    // The three-byte UTF-8 byte-order mark.
    const QByteArray mark("\xEF\xBB\xBF", 3);
    QTest::newRow("two marks, empty map") << mark + mark + "{}" << true;
    QTest::newRow("one mark") << mark + "{\"code\":0}" << true;
    QTest::newRow("three marks") << mark + mark + mark + "{\"code\":0}" << true;
    QTest::newRow("a mark alone") << mark << false;
    // Only whole marks at the very start are dropped: one after a blank or a cut one spoils the
    // answer, and one inside a string stays as data.
    QTest::newRow("a mark after a blank") << " " + mark + "{}" << false;
    QTest::newRow("a cut mark") << QByteArray("\xEF\xBB{}", 4) << false;
    QTest::newRow("a mark inside a text") << "{\"a\":\"" + mark + "\"}" << true;
  }
  void byteOrderMarks()
  {
    QFETCH(QByteArray, body);
    QFETCH(bool, isMap);
    // The same checks run with a JSON content type and with an HTML one, since the outcome must
    // not depend on it.
    for (const char *type : {"application/json; charset=utf-8", "text/html"}) {
      const DecodedAnswer decoded = decodeAnswerBody(body, QString::fromLatin1(type));
      QVERIFY(decoded.answer.is_object());
      // Decoding answerText's output must give back the same map as the decoder, so both roads
      // agree.
      QCOMPARE(decodeAnswer(answerText(decoded)).dump(), decoded.answer.dump());
      QCOMPARE(answerMessage(decoded.answer) == QStringLiteral("返回数据格式错误"), !isMap);
    }
  }

  // Answers nested deeper than the bound become the local format failure on both roads; nothing
  // walks them recursively (a 100,000-deep answer used to overflow the stack).
  void deepAnswers_data()
  {
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the bound") << kMaxJsonDepth << true;
    QTest::newRow("one past the bound") << kMaxJsonDepth + 1 << false;
    QTest::newRow("100,000 deep") << 100000 << false;
  }
  void deepAnswers()
  {
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    // {"code":0,"d":[[...[1]...]]} with `depth` levels in all.
    const QByteArray body = "{\"code\":0,\"d\":" + QByteArray(depth - 1, '[') + "1" + QByteArray(depth - 1, ']') + "}";
    GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([&body](const QString &, int) { return FakeAnswer{body}; });
    backendBaseUrl = fake.url();

    const Json answer = QCoro::waitFor(callApi(Json{{"method", "web.search"}}));
    Json request{{"method", "web.search"}};
    const Json fromText = decodeAnswer(QCoro::waitFor(sendApiRequest(request)));
    // The same body is decoded by callApi, by decoding sendApiRequest's text, and directly from
    // the raw bytes.
    for (const Json &decoded : {answer, fromText, decodeAnswer(QString::fromLatin1(body))}) {
      QCOMPARE(isSuccess(decoded), accepted);
      if (!accepted)
        QCOMPARE(answerMessage(decoded), QStringLiteral("返回数据格式错误"));
    }
  }

  // Overlapping requests that find the backend uninitialised share one "api.init", then each goes
  // again once; a request sent after it went out needs none.
  void overlappingRequestsShareOneInit()
  {
    FakeBackend fake([](const QString &method, int) {
      if (method == QLatin1String("api.init"))
        return json("{\"code\":0,\"config\":{\"site_url\":\"u\"}}");
      return json("{\"code\":0}");
    });
    backendBaseUrl = fake.url();
    // All three calls start before any is awaited, so they meet the empty config together.
    auto first = callApi(Json{{"method", "host.search"}});
    auto second = callApi(Json{{"method", "ssh.search"}});
    auto third = callApi(Json{{"method", "cdn.account.search"}});
    QVERIFY(isSuccess(QCoro::waitFor(std::move(first))));
    QVERIFY(isSuccess(QCoro::waitFor(std::move(second))));
    QVERIFY(isSuccess(QCoro::waitFor(std::move(third))));
    QCOMPARE(fake.methods().count(QStringLiteral("api.init")), 1);
    // Seven requests: each of the three sent twice, plus the one shared init.
    QCOMPARE(fake.methods().size(), 7);
    for (const char *method : {"host.search", "ssh.search", "cdn.account.search"})
      QCOMPARE(fake.methods().count(QString::fromLatin1(method)), 2);
  }

  // A backend that never answers: the cancel reaches requests on the wire and those waiting for
  // the shared "api.init", and each says that it was cancelled.
  void cancelReachesEveryWaitingRequest_data()
  {
    QTest::addColumn<bool>("configFilled");
    QTest::addColumn<QStringList>("methods"); // what the backend saw
    QTest::newRow("request held") << true << QStringList{"host.get", "ssh.search"};
    QTest::newRow("its init held") << false << QStringList{"host.get", "ssh.search", "api.init"};
  }
  void cancelReachesEveryWaitingRequest()
  {
    QFETCH(bool, configFilled);
    QFETCH(QStringList, methods);
    if (configFilled)
      GlobalState::backendConfig = Json{{"a", 1}};
    // A nullopt from the callback means the request is held without an answer. With the config
    // filled both requests are held; without it both get code 17 and the one shared init is held.
    LoopbackBackend backend([configFilled](const QString &method) -> std::optional<QByteArray> {
      if (configFilled || method == QLatin1String("api.init"))
        return std::nullopt;
      return QByteArray("{\"code\":17,\"msg\":\"未初始化\"}");
    });
    backendBaseUrl = backend.url();
    std::optional<Json> first;
    std::optional<Json> second;
    // Stores each result when its call finishes, so the test can see the calls stay unfinished
    // without blocking on them.
    const auto keep = [](QCoro::Task<Json> task, std::optional<Json> *into) -> QCoro::Task<void> {
      *into = co_await std::move(task);
    };
    keep(callApi(Json{{"method", "host.get"}}), &first);
    keep(callApi(Json{{"method", "ssh.search"}}), &second);
    // Two requests are held on the wire, or only the shared init when the config was empty.
    QTRY_COMPARE(backend.heldCount(), 1 + (configFilled ? 1 : 0));
    QTRY_COMPARE(backend.methods.size(), methods.size());
    QVERIFY(!first && !second);

    // Returns how many requests on the wire it aborted: both requests, or only the init. The
    // callers waiting on that init still finish with a cancel.
    QCOMPARE(abortRunningRequests(), configFilled ? 2 : 1);
    QTRY_VERIFY(first && second);
    QCOMPARE(answerMessage(*first), QStringLiteral("网络连接失败01:Cancelled : host.get"));
    QCOMPARE(answerMessage(*second), QStringLiteral("网络连接失败01:Cancelled : ssh.search"));
    QCOMPARE(jsonInt((*first)["code"]), 101);
    QCOMPARE(backend.methods, methods); // nothing was resent after the cancel

    // Later requests are not touched by an earlier cancel.
    GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([](const QString &, int) { return json("{\"code\":0}"); });
    backendBaseUrl = fake.url();
    QVERIFY(isSuccess(QCoro::waitFor(callApi(Json{{"method", "host.get"}}))));
  }

  // The shared client keeps connections alive; a backend that was replaced on the same port (a
  // restart) is reached on a fresh connection instead of failing on the old one.
  void backendReplacedOnSamePort()
  {
    GlobalState::backendConfig = Json{{"a", 1}};
    auto first = std::make_unique<FakeBackend>([](const QString &, int) { return json("{\"code\":0,\"who\":1}"); });
    const quint16 port = first->port();
    backendBaseUrl = first->url();
    QCOMPARE(jsonInt(QCoro::waitFor(callApi(Json{{"method", "host.get"}}))["who"]), 1);
    first.reset();
    // Gives the event loop a turn after the first server is destroyed, before the same port is
    // taken again.
    testing::runPendingEvents();
    FakeBackend second([](const QString &, int) { return json("{\"code\":0,\"who\":2}"); }, port);
    QCOMPARE(second.port(), port);
    const Json answer = QCoro::waitFor(callApi(Json{{"method", "host.get"}}));
    QVERIFY2(isSuccess(answer), qPrintable(answerMessage(answer)));
    QCOMPARE(jsonInt(answer["who"]), 2);
  }

  void accessToken_data()
  {
    QTest::addColumn<bool>("withStore");
    // A null token means nothing is stored; an empty one is stored and still sent, as
    // "access_token=".
    QTest::addColumn<QString>("token"); // null: the store holds none
    QTest::newRow("no store") << false << QString();
    QTest::newRow("store without token") << true << QString();
    QTest::newRow("token") << true << QStringLiteral("tok-1");
    QTest::newRow("empty token still sent") << true << QStringLiteral("");
  }
  void accessToken()
  {
    QFETCH(bool, withStore);
    QFETCH(QString, token);
    GlobalState::backendConfig = Json{{"a", 1}};
    SettingsStore store(m_dir.filePath(QStringLiteral("token-settings.json")), makeMemorySecretStore());
    QVERIFY(QCoro::waitFor(store.load()));
    // The settings file in m_dir persists across rows, so any token from an earlier row is removed
    // first.
    store.remove(QStringLiteral("access_token"));
    if (!token.isNull())
      store.writeText(QStringLiteral("access_token"), token);
    if (withStore)
      GlobalState::settingsStore = &store;
    FakeBackend fake([](const QString &, int) { return json("{\"code\":0}"); });
    backendBaseUrl = fake.url();

    Json request = Json::object();
    request["method"] = "host.search";
    request["keyword"] = "k";
    QCoro::waitFor(sendApiRequest(request));
    const QStringList sent = describe(fake.requests().at(0));
    // The token goes on the wire only; the caller's map is its own and stays as it was.
    QCOMPARE(request.size(), size_t(2));
    // The token is added as the last part, after the request's own fields.
    if (token.isNull())
      QCOMPARE(sent, (QStringList{"method=host.search", "keyword=k"}));
    else
      QCOMPARE(sent, (QStringList{"method=host.search", "keyword=k", "access_token=" + token}));
    // store is a local that dies when this test returns, so the global pointer must not be left
    // pointing at it.
    GlobalState::settingsStore = nullptr;
  }

  void wrappers_data()
  {
    QTest::addColumn<WrapperCall>("call");
    QTest::addColumn<QStringList>("parts");
    // Fields left unset go out as empty values, and empty id lists give no parts.
    QTest::newRow("searchSites defaults")
        << WrapperCall([] { return searchSites({}); })
        << QStringList{"method=web.search", "page=1", "limit=20", "tap=", "gid=", "host_id=", "order_by="};
    QTest::newRow("searchSites filled") << WrapperCall([] {
      SiteSearch s;
      s.page = 2;
      s.limit = 100;
      s.tap = QStringLiteral("task");
      s.ids = {3, 5};
      s.status = {1};
      s.gid = 4;
      s.hostId = 0;
      // searchText is split on spaces into repeated "keywords" parts, while searchServers sends
      // its text whole as "keyword".
      s.searchText = QStringLiteral("a b");
      s.orderBy = QStringLiteral("web.up_time desc");
      return searchSites(s);
    }) << QStringList{"method=web.search", "page=2",     "limit=100",
                      "tap=task",          "ids=3",      "ids=5",
                      "status=1",          "gid=4",      "host_id=0",
                      "keywords=a",        "keywords=b", "order_by=web.up_time desc"};
    QTest::newRow("two spaces give an empty word")
        << WrapperCall([] { return searchArticleCategories(QStringLiteral("a  b")); })
        << QStringList{"method=article.cate.search", "keywords=a", "keywords=", "keywords=b"};
    QTest::newRow("getSite by id") << WrapperCall([] { return getSite(7); })
                                   << QStringList{"method=web.get", "web_id=7", "host_id=0", "domain="};
    QTest::newRow("saveCdnAccount new") << WrapperCall([] {
      // A map argument goes out as its compact JSON text in a single part.
      return saveCdnAccount(0, QStringLiteral("Cloudflare"), {}, Json{{"token", "t"}});
    }) << QStringList{"method=cdn.account.save", "id=0", "base=Cloudflare", "name=", "api={\"token\":\"t\"}"};
    QTest::newRow("makeAiTitles list") << WrapperCall([] {
      return makeAiTitles(3, QStringList{"x", "y"});
    }) << QStringList{"method=ai.title.make", "api_id=3", "ask=x", "ask=y"};
    QTest::newRow("makeAiTitles text") << WrapperCall([] { return makeAiTitles(3, QStringLiteral("x")); })
                                       << QStringList{"method=ai.title.make", "api_id=3", "ask=x"};
    QTest::newRow("searchLanguages placeholder")
        << WrapperCall([] { return searchLanguages(QStringLiteral("请选择GPT模型")); })
        << QStringList{"method=lan.search", "g_name="};
    QTest::newRow("addScriptHistory") << WrapperCall([] {
      return addScriptHistory(QStringLiteral("ai_web_setup5"), Json{{"a", 1}});
    }) << QStringList{"method=script.history.add", "name=ai_web_setup5", "script={\"a\":1}"};
    QTest::newRow("searchCdnAccounts") << WrapperCall([] { return searchCdnAccounts(); })
                                       << QStringList{"method=cdn.account.search", "base="};
    QTest::newRow("searchServers unsplit") << WrapperCall([] { return searchServers(QStringLiteral("a b")); })
                                           << QStringList{"method=host.search", "keyword=a b"};
    QTest::newRow("extractKeywordsWithAi")
        << WrapperCall([] { return extractKeywordsWithAi(2, QStringLiteral("正文")); })
        << QStringList{"method=article.keywords.take", "api_id=2", "content=正文"};
  }
  void wrappers()
  {
    QFETCH(WrapperCall, call);
    QFETCH(QStringList, parts);
    GlobalState::backendConfig = Json{{"a", 1}};
    FakeBackend fake([](const QString &, int) { return json("{\"code\":0,\"x\":1}"); });
    backendBaseUrl = fake.url();
    // Every wrapper sends exactly one request and hands back the backend's answer, so x is 1.
    const Json answer = QCoro::waitFor(call());
    QCOMPARE(jsonInt(answer["x"]), 1);
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(describe(fake.requests().at(0)), parts);
  }

  // The real client against the stand-in backend, in-process.
  void againstStandIn()
  {
    standin::Options options;
    options.port = 0;
    options.databasePath = QStringLiteral(":memory:");
    options.sharedKeyFile = QDir(assetDir()).filePath(QStringLiteral("backend.json"));
    standin::Backend backend(options);
    const quint16 port = backend.start();
    QVERIFY(port != 0);
    backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

    const Json answer = QCoro::waitFor(callApi(Json{{"method", "api.pid.get"}}));
    QVERIFY2(isSuccess(answer), qPrintable(answerMessage(answer)));
    QCOMPARE(jsonInt(answer["pid"]), currentProcessId());
    QVERIFY(backend.initialised());
    QVERIFY(GlobalState::backendConfig.is_object() && !GlobalState::backendConfig.empty());

    // Both sides read the same key file, so what the backend encrypts the client can read.
    QCOMPARE(builtInKey(), backend.sharedKey());
    QCOMPARE(decryptText(standin::Backend::encryptForClient(QStringLiteral("明文"), builtInKey())),
             QStringLiteral("明文"));
  }
};

TARVIK_TEST_GUILESS_MAIN(RequestClientTest)
#include "tst_request_client.moc"
