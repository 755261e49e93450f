// Hostile requests: nesting, numbers, sizes and long lists are refused or bounded, never a crash,
// a wrapped number or a database error.

#include "standin/standin_test_support.h"
#include "standin_backend/http_server.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QWebSocket>
#include <thread>

namespace {

// "name" followed by `depth` bracket segments.
QString nestedName(const QString &name, int depth)
{
  return name + QStringLiteral("[a]").repeated(depth);
}

QByteArray rawPost(const QByteArray &headers, const QByteArray &body = {})
{
  return "POST /api_v1 HTTP/1.1\r\n" + kOwnHost + headers + "\r\n" + body;
}

} // namespace

class StandinLimitsTest : public QObject {
  Q_OBJECT
private slots:
  void nesting_data();
  void nesting();
  void nestingOverHttp_data();
  void nestingOverHttp();
  void jsonTextDepth_data();
  void jsonTextDepth();
  void hostileNumbers_data();
  void hostileNumbers();
  void paging_data();
  void paging();
  void partLimits_data();
  void partLimits();
  void bodyLimits_data();
  void bodyLimits();
  void refusedRequestLeavesServerWorking();
  void websocketMessageLimit();
  void statusBurstGetsOneStatusPerTick();
  void halfHeaderIsClosed();
  void expectContinue();
  void bodyBudgetTakesTurns();
  void foldManyNames();
  void invalidTextGrowthBounded();
  void accessCheckedBeforeFolding();
  void longLists();
};

void StandinLimitsTest::nesting_data()
{
  QTest::addColumn<int>("depth");
  QTest::addColumn<bool>("folds");
  QTest::newRow("flat") << 0 << true;
  QTest::newRow("at the limit") << standin::maxNestingDepth << true;
  QTest::newRow("one past the limit") << standin::maxNestingDepth + 1 << false;
  QTest::newRow("100,000 levels") << 100000 << false;
}

void StandinLimitsTest::nesting()
{
  QFETCH(int, depth);
  QFETCH(bool, folds);
  const QList<FormPart> parts{FormPart{nestedName(QStringLiteral("script"), depth), {}, {}, "v"}};
  Json folded;
  QString error;
  QCOMPARE(standin::foldParts(parts, folded, &error), folds);
  if (!folds) {
    QVERIFY2(isChinese(error), qPrintable(error));
    return;
  }
  const Json *node = &folded["script"];
  for (int i = 0; i < depth; ++i)
    node = &(*node)["a"];
  JSON_COMPARE(*node, "v");
}

void StandinLimitsTest::nestingOverHttp_data()
{
  QTest::addColumn<int>("depth");
  QTest::addColumn<QString>("msgPart");
  QTest::newRow("too deep") << standin::maxNestingDepth + 8 << QStringLiteral("嵌套");
  QTest::newRow("100,000 levels (300 KB name)") << 100000 << QStringLiteral("参数名过长");
}

// The request that used to overflow the stack: a 100,000-level "script" for the history.
void StandinLimitsTest::nestingOverHttp()
{
  QFETCH(int, depth);
  QFETCH(QString, msgPart);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json answer = postJson(backend->port(), {{"method", "script.history.add"},
                                                 {"name", "ai_web_setup5"},
                                                 {nestedName(QStringLiteral("script"), depth), "x"}});
  QCOMPARE(answer.value("code", 0), int(standin::BadRequestCode));
  QVERIFY2(msgOf(answer).contains(msgPart), qPrintable(msgOf(answer)));
  JSON_COMPARE(initialised(*backend, {{"method", "api.pid.get"}})["code"], 0);
}

void StandinLimitsTest::jsonTextDepth_data()
{
  QTest::addColumn<int>("depth");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("64 levels") << 64 << true;
  QTest::newRow("65 levels") << 65 << false;
  QTest::newRow("100,000 levels") << 100000 << false;
}

// JSON texts inside a request ("fail2ban", "api", "script") are parsed with a bound too, since
// their values are copied and written out again.
void StandinLimitsTest::jsonTextDepth()
{
  QFETCH(int, depth);
  QFETCH(bool, accepted);
  const std::string text = std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
  QCOMPARE(standin::parseJsonBounded(text).has_value(), accepted);

  auto backend = startedBackend();
  QVERIFY(backend);
  const Json answer = initialised(*backend, {{"method", "cdn.account.save"}, {"api", text}});
  if (!accepted)
    QVERIFY2(msgOf(answer).contains(QStringLiteral("JSON")), qPrintable(msgOf(answer)));
  QVERIFY(answer.value("code", 0) != 0); // a list is no account either way
}

void StandinLimitsTest::hostileNumbers_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("isNumber");
  QTest::addColumn<qint64>("number");
  // A JSON number past the 64-bit range is a real, which cannot tell -2^63 - 1 from -2^63: that
  // row is checked as a text only.
  QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
  QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
  QTest::newRow("whole real") << "3.0" << true << qint64(3);
  QTest::newRow("2^64") << "18446744073709551616" << false << qint64(0);
  QTest::newRow("one below the smallest") << "-9223372036854775809" << false << qint64(0);
  QTest::newRow("1e300") << "1e300" << false << qint64(0);
  QTest::newRow("2^63 as a real") << "9223372036854775808.0" << false << qint64(0);
  QTest::newRow("fraction") << "3.5" << false << qint64(0);
  QTest::newRow("infinity") << "inf" << false << qint64(0);
  QTest::newRow("not a number") << "nan" << false << qint64(0);
}

void StandinLimitsTest::hostileNumbers()
{
  QFETCH(QString, text);
  QFETCH(bool, isNumber);
  QFETCH(qint64, number);
  const auto expected = isNumber ? std::optional<qint64>(number) : std::nullopt;
  QCOMPARE(standin::integerOf(text), expected);
  // The same value as a JSON number, where JSON can hold it.
  const Json parsed = Json::parse(text.toStdString(), nullptr, false);
  if (!parsed.is_discarded() && text != u"-9223372036854775809")
    QCOMPARE(standin::integerOf(parsed), expected);

  // As a request key: refused with a Chinese message when it is no number, or no id (below 0).
  auto backend = startedBackend();
  QVERIFY(backend);
  const Json answer = initialised(*backend, {{"method", "script.history.delete"}, {"id", text.toStdString()}});
  if (isNumber && number >= 0) {
    QCOMPARE(answer.value("code", 0), int(standin::NotFoundCode));
  } else {
    QCOMPARE(answer.value("code", 0), int(standin::BadRequestCode));
    QVERIFY(isChinese(msgOf(answer)));
  }
}

void StandinLimitsTest::paging_data()
{
  QTest::addColumn<QString>("method");
  QTest::addColumn<Json>("request");
  QTest::addColumn<int>("code");
  QTest::addColumn<int>("rows");
  const QString sites = QStringLiteral("web.search");
  const QString packs = QStringLiteral("app.agent.search");
  QTest::newRow("sites: first page") << sites << Json{{"page", "1"}, {"limit", "2"}} << 0 << 2;
  QTest::newRow("sites: largest page") << sites << Json{{"page", "9223372036854775807"}, {"limit", "20"}} << 0 << 0;
  QTest::newRow("sites: largest page, largest limit")
      << sites << Json{{"page", "9223372036854775807"}, {"limit", "1000"}} << 0 << 0;
  QTest::newRow("sites: page 2^64") << sites << Json{{"page", "18446744073709551616"}, {"limit", "20"}} << 400 << 0;
  QTest::newRow("sites: page 1e300") << sites << Json{{"page", "1e300"}, {"limit", "20"}} << 400 << 0;
  QTest::newRow("sites: limit too large") << sites << Json{{"page", "1"}, {"limit", "1001"}} << 400 << 0;
  QTest::newRow("sites: page 0") << sites << Json{{"page", "0"}, {"limit", "20"}} << 400 << 0;
  QTest::newRow("packs: largest page") << packs << Json{{"page", "9223372036854775807"}, {"page_size", "50"}} << 0 << 0;
  QTest::newRow("packs: page 2^62") << packs << Json{{"page", "4611686018427387904"}, {"page_size", "3"}} << 0 << 0;
}

// A page far past the end is empty: it never wraps round to the first page's rows.
void StandinLimitsTest::paging()
{
  QFETCH(QString, method);
  QFETCH(Json, request);
  QFETCH(int, code);
  QFETCH(int, rows);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json none = Json::object();
  standin::Call call{*backend, none, backend->database()};
  for (const char *domain : {"a.com", "b.com", "c.com"})
    standin::addWebsite(call, {{"domain", domain}, {"host_id", 1}});

  request["method"] = method.toStdString();
  const Json answer = backend->handle(request);
  QCOMPARE(answer.value("code", -99), code);
  if (code == 0) {
    const Json &list = answer.contains("web_list") ? answer["web_list"] : answer["app_list"];
    QCOMPARE(int(list.size()), rows);
    QVERIFY(answer["total"].get<qint64>() > 0);
  }
}

void StandinLimitsTest::partLimits_data()
{
  QTest::addColumn<int>("parts");
  QTest::addColumn<int>("nameBytes");
  QTest::addColumn<int>("code");
  QTest::newRow("10,000 parts") << int(standin::maxParts) << 8 << 0;
  QTest::newRow("10,001 parts") << int(standin::maxParts) + 1 << 8 << 400;
  QTest::newRow("longest name") << 2 << int(standin::maxPartNameBytes) << 0;
  QTest::newRow("name one byte longer") << 2 << int(standin::maxPartNameBytes) + 1 << 400;
}

void StandinLimitsTest::partLimits()
{
  QFETCH(int, parts);
  QFETCH(int, nameBytes);
  QFETCH(int, code);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  QList<QPair<QString, QString>> fields{{QStringLiteral("method"), QStringLiteral("api.pid.get")}};
  for (int i = 1; i < parts; ++i)
    fields.append({QStringLiteral("k%1_").arg(i).leftJustified(nameBytes, u'x'), QStringLiteral("v")});
  const Json answer = postJson(backend->port(), fields);
  QCOMPARE(answer.value("code", -99), code);
  if (code != 0)
    QVERIFY2(isChinese(msgOf(answer)), qPrintable(msgOf(answer)));
}

void StandinLimitsTest::bodyLimits_data()
{
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("status");
  const QByteArray form = "Content-Type: multipart/form-data; boundary=XyZ\r\n";
  QTest::newRow("declared body past 64 MB")
      << rawPost(form + "Content-Length: " + QByteArray::number(standin::maxBodyBytes + 1) + "\r\n", "--XyZ\r\n")
      << QByteArray("413");
  QTest::newRow("a length of 30 digits") << rawPost(form + "Content-Length: 999999999999999999999999999999\r\n")
                                         << QByteArray("413");
  QTest::newRow("header section past 64 KB")
      << rawPost("X-Filler: " + QByteArray(standin::maxHeaderBytes, 'a') + "\r\n") << QByteArray("431");
  QTest::newRow("a transfer coding other than chunked")
      << rawPost(form + "Transfer-Encoding: gzip, chunked\r\n", "5\r\nhello\r\n0\r\n\r\n") << QByteArray("501");
  QTest::newRow("length not a number") << rawPost(form + "Content-Length: 12x\r\n") << QByteArray("400");
  QTest::newRow("two different lengths") << rawPost(form + "Content-Length: 5\r\nContent-Length: 6\r\n")
                                         << QByteArray("400");
}

// Past the limits the answer is an HTTP error with a JSON failure in Chinese, given before the
// body is read, and the connection closes.
void StandinLimitsTest::bodyLimits()
{
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, status);
  auto backend = startedBackend();
  QVERIFY(backend);
  const QByteArray answer = rawExchange(backend->port(), request);
  QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(80).constData());
  const Json body = rawBody(answer);
  QVERIFY(body.is_object());
  QVERIFY(body.value("code", 0) != 0);
  QVERIFY2(isChinese(msgOf(body)), answer.constData());
}

// A refused request leaves the server serving; a request in limits on a raw connection works.
void StandinLimitsTest::refusedRequestLeavesServerWorking()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  for (int i = 0; i < 3; ++i)
    rawExchange(backend->port(), rawPost("Content-Length: 99999999999\r\n"), 1000);
  const QByteArray body = formBody({{"method", {}, "api.pid.get"}});
  const QByteArray answer =
      rawExchange(backend->port(), rawPost("Content-Type: multipart/form-data; boundary=XyZ\r\nConnection: close\r\n"
                                           "Content-Length: " +
                                               QByteArray::number(body.size()) + "\r\n",
                                           body));
  QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
  JSON_COMPARE(rawBody(answer)["code"], 0);
}

void StandinLimitsTest::websocketMessageLimit()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  backend->registry().setStatusProvider([](Backend &, const QString &name) { return Json{{"name", name.size()}}; });
  QWebSocket socket;
  QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
  QSignalSpy closed(&socket, &QWebSocket::disconnected);
  QVERIFY(openStatusStream(socket, backend->port()));

  socket.sendTextMessage(QString(standin::maxStatusMessageBytes, u'a')); // at the limit: served
  QVERIFY(messages.wait(testing::kComesWithinMs));
  JSON_COMPARE(Json::parse(messages.first().at(0).toString().toStdString())["name"], standin::maxStatusMessageBytes);
  socket.sendTextMessage(QString(standin::maxStatusMessageBytes + 1, u'a')); // past it: the stream closes
  QVERIFY(closed.wait(testing::kComesWithinMs));
  QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

// A burst of names gets the status of the last one, once per tick, not one status per message.
void StandinLimitsTest::statusBurstGetsOneStatusPerTick()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  backend->registry().setStatusProvider([](Backend &, const QString &name) {
    return Json{{"name", name.toStdString()}};
  });
  QWebSocket socket;
  QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
  QVERIFY(openStatusStream(socket, backend->port()));
  for (int i = 0; i < 2000; ++i)
    socket.sendTextMessage(QStringLiteral("10.0.0.%1").arg(i));
  QTRY_VERIFY_WITH_TIMEOUT(messages.size() >= 2, testing::kComesWithinMs);
  QVERIFY2(messages.size() <= 3, qPrintable(QString::number(messages.size())));
  JSON_COMPARE(Json::parse(messages.last().at(0).toString().toStdString())["name"], "10.0.0.1999");
}

// A connection that starts a request and never ends its headers is closed; one that sends whole
// requests is served as before.
void StandinLimitsTest::halfHeaderIsClosed()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  QTcpSocket half;
  half.setProxy(QNetworkProxy::NoProxy);
  half.connectToHost(QHostAddress::LocalHost, backend->port());
  QVERIFY(half.waitForConnected(testing::kComesWithinMs));
  half.write("POST /api_v1 HTTP/1.1\r\n" + ownHost(backend->port()) + "Content-Ty");
  QTRY_COMPARE_WITH_TIMEOUT(half.state(), QAbstractSocket::UnconnectedState, standin::headerDeadlineMs + 3000);
  JSON_COMPARE(postJson(backend->port(), {{"method", "api.pid.get"}})["code"], 0);
}

// A client that waits for "100 Continue" before its body gets it, then its answer.
void StandinLimitsTest::expectContinue()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  const QByteArray body = formBody({{"method", {}, "api.pid.get"}});
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  socket.connectToHost(QHostAddress::LocalHost, backend->port());
  QVERIFY(socket.waitForConnected(testing::kComesWithinMs));
  QByteArray answer;
  connect(&socket, &QIODevice::readyRead, &socket, [&] { answer += socket.readAll(); });
  socket.write(rawPost("Content-Type: " + kFormType +
                       "\r\nExpect: 100-continue\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n")
                   .replace("{port}", QByteArray::number(backend->port())));
  QTRY_COMPARE_WITH_TIMEOUT(answer, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"), testing::kComesWithinMs);
  answer.clear();
  socket.write(body);
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(answer), testing::kComesWithinMs);
  QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
  JSON_COMPARE(rawBody(answer)["code"], 0);
}

// Large bodies take turns within the budget: shares given back on any thread serve those waiting
// in the order they came, and one whose client went blocks nobody.
void StandinLimitsTest::bodyBudgetTakesTurns()
{
  standin::BodyBudget budget(100);
  auto first = budget.take(60);
  QVERIFY(first);
  QVERIFY(!budget.take(60));
  QStringList served;
  QObject second;
  standin::BodyBudget::Share secondShare;
  budget.wait(&second, 60, [&](standin::BodyBudget::Share share) {
    served << QStringLiteral("second");
    secondShare = std::move(share);
  });
  auto gone = std::make_unique<QObject>();
  budget.wait(gone.get(), 10, [&](standin::BodyBudget::Share) { served << QStringLiteral("gone"); });
  QObject third;
  standin::BodyBudget::Share thirdShare;
  budget.wait(&third, 30, [&](standin::BodyBudget::Share share) {
    served << QStringLiteral("third");
    thirdShare = std::move(share);
  });
  QVERIFY(!budget.take(1)); // others wait before it
  gone.reset();
  std::thread([share = std::move(first)]() mutable { share.reset(); }).join();
  QTRY_COMPARE(served, (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
  QCOMPARE(budget.inUse(), 90);
  secondShare.reset();
  thirdShare.reset();
  QCOMPARE(budget.inUse(), 0);
  // Even before the waiting turn comes round, a waiter whose client went keeps nobody out.
  auto held = budget.take(100);
  QVERIFY(held);
  auto leaving = std::make_unique<QObject>();
  budget.wait(leaving.get(), 50, [](standin::BodyBudget::Share) {});
  leaving.reset();
  held.reset();
  QVERIFY(budget.take(100));
}

// 100,000 distinct names fold into one map with every key, in order. (The time it takes is
// measured by bench/standin_fold.)
void StandinLimitsTest::foldManyNames()
{
  QList<FormPart> parts;
  constexpr int count = 100000;
  for (int i = 0; i < count; ++i)
    parts.append(FormPart{QStringLiteral("k%1").arg(i), {}, {}, std::to_string(i)});
  parts.append(FormPart{QStringLiteral("k7"), {}, {}, "again"});
  Json folded;
  QVERIFY(standin::foldParts(parts, folded));
  QCOMPARE(folded.size(), size_t(count));
  QCOMPARE(folded.begin().key(), std::string("k0"));
  QCOMPARE((--folded.end()).key(), std::string("k99999"));
  JSON_COMPARE(folded["k7"], Json::array({"7", "again"}));
  JSON_COMPARE(folded["k54321"], "54321");
}

// Each byte of invalid UTF-8 reads as U+FFFD, three bytes: texts may grow so by a megabyte in
// all, then the request is refused rather than held three times over.
void StandinLimitsTest::invalidTextGrowthBounded()
{
  const auto fold = [](qsizetype invalidBytes, QString *error) {
    QList<FormPart> parts{FormPart{QStringLiteral("a"), {}, {}, std::string(size_t(invalidBytes) / 2, '\xFF')},
                          FormPart{QStringLiteral("b"), {}, {}, "ok" + std::string(size_t(invalidBytes) / 2, '\xC0')}};
    Json folded;
    const bool done = standin::foldParts(std::move(parts), folded, error);
    if (done)
      return qint64(folded["a"].get_ref<const std::string &>().size() +
                    folded["b"].get_ref<const std::string &>().size());
    return qint64(-1);
  };
  QString error;
  QCOMPARE(fold(400 * 1024, &error), qint64(3 * 400 * 1024 + 2));
  QCOMPARE(fold(600 * 1024, &error), qint64(-1));
  QVERIFY2(error.contains(QStringLiteral("UTF-8")) && isChinese(error), qPrintable(error));
}

// A request refused for its method or its token is never folded: a body that could not be
// folded gets the refusal, not the folding error.
void StandinLimitsTest::accessCheckedBeforeFolding()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "pw"}});
  const QString tooDeep = nestedName(QStringLiteral("x"), standin::maxNestingDepth + 1);
  const Json noToken = postJson(backend->port(), {{"method", "host.search"}, {tooDeep, "1"}});
  QCOMPARE(noToken.value("code", 0), -2);
  const Json unknown = postJson(backend->port(), {{"method", "no.such"}, {tooDeep, "1"}});
  QCOMPARE(unknown.value("code", 0), int(standin::UnknownMethodCode));
  const Json open = postJson(backend->port(), {{"method", "admin.get"}, {tooDeep, "1"}});
  QCOMPARE(open.value("code", 0), int(standin::BadRequestCode));
}

// Lists of ids and keywords travel as one JSON parameter: far past SQLite's limit of bound
// variables, and in a time that grows with the list, not its square.
void StandinLimitsTest::longLists()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json none = Json::object();
  standin::Call call{*backend, none, backend->database()};
  for (const char *domain : {"tea.com", "coffee.com", "milk.com"})
    standin::addWebsite(call, {{"domain", domain}, {"title", "站"}, {"host_id", 1}});

  Json ids = Json::array();
  for (int i = 100000; i > 0; --i)
    ids.push_back(std::to_string(i));
  const Json byIds = backend->handle({{"method", "web.search"}, {"limit", "20"}, {"ids", ids}});
  JSON_COMPARE(byIds["code"], 0);
  JSON_COMPARE(byIds["total"], 3);

  Json words = Json::array();
  for (int i = 0; i < 100000; ++i)
    words.push_back("w" + std::to_string(i));
  const Json noMatch = backend->handle({{"method", "web.search"}, {"limit", "20"}, {"keywords", words}});
  JSON_COMPARE(noMatch["code"], 0);
  JSON_COMPARE(noMatch["total"], 0);
  const Json everyWord = backend->handle(
      {{"method", "web.search"}, {"limit", "20"}, {"keywords", Json::array({"tea", ".com", "tea", "站"})}});
  JSON_COMPARE(everyWord["total"], 1);

  Json unchecked = Json::array();
  for (int i = 10; i < 50000; ++i)
    unchecked.push_back(std::to_string(i));
  const Json deleted = backend->handle(
      {{"method", "host.delete"}, {"check_all", "false"}, {"check_ids", ids}, {"uncheck_ids", unchecked}});
  JSON_COMPARE(deleted["code"], 0);
  JSON_COMPARE(deleted["count"], 100000 - 49990);
}

TARVIK_TEST_GUILESS_MAIN(StandinLimitsTest)
#include "test_standin_limits.moc"
