// The publish setting (its map, the schedule check, completion), the insert-image source restore,
// picture addresses on the backend, and the key order of the area's requests.

#include "core/base/app_state.h"
#include "media/insert_image_options.h"
#include "media/media_files.h"
#include "media/media_requests.h"
#include "media/publish_setting.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QTest>

using namespace tarvik;

namespace {

// Starts from defaultPublishSetting and overwrites only the four cron fields; every and max are
// Json so rows can also pass negatives or a string.
Json withCron(const QString &start, const QString &end, const Json &every, const Json &max)
{
  Json setting = defaultPublishSetting();
  setting["cron"]["start_time"] = toStd(start);
  setting["cron"]["end_time"] = toStd(end);
  setting["cron"]["every"] = every;
  setting["cron"]["max"] = max;
  return setting;
}

QString keysOf(const Json &map)
{
  QStringList keys;
  for (auto it = map.begin(); it != map.end(); ++it)
    keys << toQString(it.key());
  return keys.join(u',');
}

Json parsed(const char *text)
{
  return Json::parse(text);
}

} // namespace

class MediaLogicTest : public QObject {
  Q_OBJECT

private slots:
  void scheduleCheck_data()
  {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("every"); // JSON
    QTest::addColumn<QString>("max");   // JSON
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("toast"); // 0 none, 1 notice, 2 error
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("maxAfter"); // -1: unchanged
    const QString badStart = QStringLiteral("请输入正确的开始时间格式：00:00");
    const QString badEnd = QStringLiteral("请输入正确的结束时间格式：23:59");
    const QString notLater = QStringLiteral("结束时间应该晚于开始时间");
    QTest::newRow("defaults") << "00:00"
                              << "23:59"
                              << "3"
                              << "10" << true << 0 << "" << qint64(-1);
    // 24:00 is outside the clock, so the start fails the format check and gets the notice toast.
    QTest::newRow("24:00") << "24:00"
                           << "23:59"
                           << "3"
                           << "10" << false << 1 << badStart << qint64(-1);
    // 9:5 is refused for its one-digit minutes, while 9:05 below passes, so a one-digit hour is
    // allowed.
    QTest::newRow("9:5") << "9:5"
                         << "23:59"
                         << "3"
                         << "10" << false << 1 << badStart << qint64(-1);
    QTest::newRow("09:60 end") << "00:00"
                               << "09:60"
                               << "3"
                               << "10" << false << 1 << badEnd << qint64(-1);
    // Blanks around a time are not trimmed: this row and the next fail the format check.
    QTest::newRow("leading blank") << " 9:05"
                                   << "23:59"
                                   << "3"
                                   << "10" << false << 1 << badStart << qint64(-1);
    QTest::newRow("trailing blank") << "00:00"
                                    << "23:59 "
                                    << "3"
                                    << "10" << false << 1 << badEnd << qint64(-1);
    QTest::newRow("9:05 passes") << "9:05"
                                 << "23:59"
                                 << "3"
                                 << "10" << true << 0 << "" << qint64(-1);
    // Equal times and an end before the start both fail; a window does not wrap past midnight.
    QTest::newRow("start equals end") << "08:00"
                                      << "08:00"
                                      << "3"
                                      << "10" << false << 2 << notLater << qint64(-1);
    QTest::newRow("across midnight") << "22:00"
                                     << "02:00"
                                     << "3"
                                     << "10" << false << 2 << notLater << qint64(-1);
    // The window 00:00 to 00:05 is 5 minutes, so an every of 6 cannot fit once.
    QTest::newRow("interval over window") << "00:00"
                                          << "00:05"
                                          << "6"
                                          << "10" << false << 2 << "最少间隔时间请不要超过5分钟" << qint64(-1);
    // The cap is the window in minutes divided by every, rounded down: 5 / 5 = 1 and, below, 5 / 3
    // = 1, each lowering max 10 to 1 with a notice while the check still passes.
    QTest::newRow("one interval fits") << "00:00"
                                       << "00:05"
                                       << "5"
                                       << "10" << true << 1
                                       << "如果最少间隔5分钟发1篇文章，那么最多发布数不能超过1篇/天" << qint64(1);
    QTest::newRow("every 3 in 5 minutes")
        << "00:00"
        << "00:05"
        << "3"
        << "10" << true << 1 << "如果最少间隔3分钟发1篇文章，那么最多发布数不能超过1篇/天" << qint64(1);
    // 60 / 7 is about 8.57, rounded down to 8, so max 9 becomes 8.
    QTest::newRow("rounded down") << "00:00"
                                  << "01:00"
                                  << "7"
                                  << "9" << true << 1 << "如果最少间隔7分钟发1篇文章，那么最多发布数不能超过8篇/天"
                                  << qint64(8);
    // 00:00 to 23:59 is 1439 minutes; 1439 / 120 is about 11.99, so the cap is 11, and the next
    // row shows a max equal to it passes without a toast.
    QTest::newRow("every 120 max 20") << "00:00"
                                      << "23:59"
                                      << "120"
                                      << "20" << true << 1
                                      << "如果最少间隔120分钟发1篇文章，那么最多发布数不能超过11篇/天" << qint64(11);
    QTest::newRow("max equals n") << "00:00"
                                  << "23:59"
                                  << "120"
                                  << "11" << true << 0 << "" << qint64(-1);
    // An every of 0 fails without any toast or message.
    QTest::newRow("every below 1") << "00:00"
                                   << "23:59"
                                   << "0"
                                   << "10" << false << 0 << "" << qint64(-1);
    // 0, -4 and a JSON string all fail with the same error.
    QTest::newRow("max 0") << "00:00"
                           << "23:59"
                           << "3"
                           << "0" << false << 2 << "每天发布篇数不能小于1" << qint64(-1);
    QTest::newRow("max negative") << "00:00"
                                  << "23:59"
                                  << "3"
                                  << "-4" << false << 2 << "每天发布篇数不能小于1" << qint64(-1);
    QTest::newRow("max not a number") << "00:00"
                                      << "23:59"
                                      << "3"
                                      << "\"ten\"" << false << 2 << "每天发布篇数不能小于1" << qint64(-1);
  }
  void scheduleCheck()
  {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, every);
    QFETCH(QString, max);
    QFETCH(bool, passed);
    QFETCH(int, toast);
    QFETCH(QString, message);
    QFETCH(qint64, maxAfter);
    // every and max are parsed as JSON, so the row's "\"ten\"" becomes a string, not a number.
    const Json setting = withCron(start, end, Json::parse(every.toStdString()), Json::parse(max.toStdString()));
    const ScheduleVerdict verdict = judgePublishSchedule(setting);
    QCOMPARE(verdict.passed, passed);
    QCOMPARE(int(verdict.toast), toast);
    QCOMPARE(verdict.message, message);
    // loweredMax is empty unless the check lowered max, read here as -1.
    QCOMPARE(verdict.loweredMax.value_or(-1), maxAfter);
  }

  void timeTexts()
  {
    // 1439 minutes are 86340 seconds; 9:05 is 9 * 3600 + 5 * 60 = 32700.
    QCOMPARE(timeTextToSeconds(QStringLiteral("23:59")) - timeTextToSeconds(QStringLiteral("00:00")), 86340);
    QCOMPARE(timeTextToSeconds(QStringLiteral("9:05")), 9 * 3600 + 300);
    QVERIFY(isTimeText(QStringLiteral("0:00")));
    // A trailing line break makes the text no time.
    QVERIFY(!isTimeText(QStringLiteral("23:59\n")));
  }

  void dailyMaximum()
  {
    // An empty text counts as 1, as the emptied maximum field in the dialog test does.
    QCOMPARE(dailyMaximumOf(QString()), std::optional<qint64>(1));
    QCOMPARE(dailyMaximumOf(QStringLiteral("12")), std::optional<qint64>(12));
    // Zero, negatives, fractions, words, exponent form and an over-long number are all refused.
    for (const char *refused : {"0", "-3", "2.5", "ten", "1e3", "99999999999"})
      QVERIFY2(!dailyMaximumOf(QString::fromLatin1(refused)), refused);
  }

  // The map's keys in their order, and a stamp of 16 digits that survives a JSON round trip whole.
  void settingMap()
  {
    Json setting = defaultPublishSetting();
    QCOMPARE(keysOf(setting), QStringLiteral("gid,title,one2more,only,web,insert_img,insert_code,trans,cron"));
    QCOMPARE(keysOf(setting["web"]), QStringLiteral("gid,keyword,check_all,check_ids,uncheck_ids"));
    QCOMPARE(keysOf(setting["cron"]), QStringLiteral("open,start_time,end_time,every,max"));

    // confirmPublishSetting fills gid, which must exceed the 16-digit bound.
    confirmPublishSetting(setting, nullptr);
    const qint64 first = setting["gid"].get<qint64>();
    QVERIFY(first > 1700000000000000LL);
    const Json back = parseJson(setting.dump());
    QCOMPARE(back["gid"].get<qint64>(), first);
    QCOMPARE(keysOf(back), keysOf(setting));
    // A second confirmation gives a larger gid, so two confirmations do not share one.
    confirmPublishSetting(setting, nullptr);
    QVERIFY(setting["gid"].get<qint64>() > first);
  }

  void completion()
  {
    Json setting = defaultPublishSetting();
    setting["web"] = parsed(R"({"gid":3,"keyword":"茶","check_all":false,"check_ids":[5],"uncheck_ids":[]})");
    int lowest = 0, highest = 0;
    // The callback is given the range of the number, 1000 to 9998, and its return becomes the
    // title's number, here 任务_9998.
    completeSubmittedSetting(setting, [&](int low, int high) {
      lowest = low;
      highest = high;
      return high;
    });
    QCOMPARE(lowest, 1000);
    QCOMPARE(highest, 9998);
    QCOMPARE(jsonText(setting["title"]), QStringLiteral("任务_9998"));
    // With check_all false the explicit ids are the rule, so gid and keyword are reset to 0 and
    // empty while check_ids stays [5].
    QCOMPARE(setting["web"].dump(),
             std::string(R"({"gid":0,"keyword":"","check_all":false,"check_ids":[5],"uncheck_ids":[]})"));

    // Everything chosen: group and search are the rule, and a title stays.
    setting["title"] = "周报";
    setting["web"] = parsed(R"({"gid":3,"keyword":"茶","check_all":true,"check_ids":[],"uncheck_ids":[7]})");
    completeSubmittedSetting(setting);
    QCOMPARE(jsonText(setting["title"]), QStringLiteral("周报"));
    QCOMPARE(setting["web"]["gid"], 3);
    QCOMPARE(jsonText(setting["web"]["keyword"]), QStringLiteral("茶"));
    // A name of blanks is no name; blanks around a name go.
    setting["title"] = "   ";
    // Three blanks count as no title, so a new number is drawn.
    completeSubmittedSetting(setting, [](int, int high) { return high; });
    QCOMPARE(jsonText(setting["title"]), QStringLiteral("任务_9998"));
    setting["title"] = " 周报 ";
    completeSubmittedSetting(setting);
    QCOMPARE(jsonText(setting["title"]), QStringLiteral("周报"));
    // The default draw, with no callback given, stays within 1000 to 9998 over 200 tries; mid(3)
    // skips the three characters of 任务_.
    for (int i = 0; i < 200; ++i) {
      Json untitled = defaultPublishSetting();
      completeSubmittedSetting(untitled);
      const int number = jsonText(untitled["title"]).mid(3).toInt();
      QVERIFY(number >= 1000 && number <= 9998);
    }
  }

  // Where the images of a new opening come from.
  void imageSourceRestore_data()
  {
    QTest::addColumn<QString>("albumIds");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("accounts"); // "fail" for a failed request
    QTest::addColumn<QString>("albums");   // "fail" for a failed request
    QTest::addColumn<qint64>("chosen");
    QTest::addColumn<QString>("ticked");
    // Account 7 has status 1 and alias 主号; account 8 has status 0 and no alias.
    const QString ready =
        R"([{"id":7,"name":"通义万相","alias":"主号","status":1},{"id":8,"name":"智谱清言","alias":"","status":0}])";
    const QString albums = R"([{"id":1,"name":"风景","thumbnail":""},{"id":2,"name":"产品","thumbnail":""}])";
    // A first opening with nothing remembered chooses source 0 with no albums.
    QTest::newRow("first opening") << "[]"
                                   << "{}" << ready << albums << qint64(0) << "[]";
    // A remembered account is kept only if listed with status 1: account 8 with status 0 and the
    // unlisted 9 both fall back to source 0 and an empty tick list.
    QTest::newRow("ready account kept") << "[-7]"
                                        << R"({"id":7,"name":"通义万相"})" << ready << albums << qint64(7) << "[-7]";
    QTest::newRow("account not ready") << "[-8]"
                                       << R"({"id":8,"name":"智谱清言"})" << ready << albums << qint64(0) << "[]";
    QTest::newRow("account gone") << "[-9]"
                                  << R"({"id":9,"name":"旧账号"})" << ready << albums << qint64(0) << "[]";
    // Album ids keep their remembered order, and one no longer listed, such as 3, is dropped.
    QTest::newRow("albums kept") << "[2,1]"
                                 << R"({"id":0,"name":"使用本地图库"})" << ready << albums << qint64(0) << "[2,1]";
    QTest::newRow("deleted album dropped")
        << "[3,1]"
        << R"({"id":0,"name":"使用本地图库"})" << ready << albums << qint64(0) << "[1]";
    // A failed account or album request drops the remembered ticks and leaves source 0.
    QTest::newRow("accounts failed") << "[-7]"
                                     << R"({"id":7,"name":"通义万相"})"
                                     << "fail" << albums << qint64(0) << "[]";
    QTest::newRow("albums failed") << "[1]"
                                   << R"({"id":0,"name":"使用本地图库"})" << ready << "fail" << qint64(0) << "[]";
  }
  void imageSourceRestore()
  {
    QFETCH(QString, albumIds);
    QFETCH(QString, remembered);
    QFETCH(QString, accounts);
    QFETCH(QString, albums);
    QFETCH(qint64, chosen);
    QFETCH(QString, ticked);
    // fail becomes an empty optional, standing for a request that failed.
    const auto listOrFail = [](const QString &text) {
      return text == u"fail" ? std::optional<Json>() : std::optional<Json>(Json::parse(text.toStdString()));
    };
    const ImageSourceChoice choice =
        restoreImageSource(Json::parse(albumIds.toStdString()), Json::parse(remembered.toStdString()),
                           listOrFail(accounts), listOrFail(albums));
    QCOMPARE(jsonInt(choice.chosen["id"]), chosen);
    QCOMPARE(toQString(choice.albumIds.dump()), ticked);
    // The local library is first even when accounts fail; with accounts, each title is name -
    // alias, or the name alone when the alias is empty.
    QCOMPARE(jsonText(choice.sources[0]["name"]), QStringLiteral("使用本地图库"));
    if (accounts != u"fail") {
      QCOMPARE(choice.sources.size(), size_t(3));
      QCOMPARE(jsonText(choice.sources[1]["title"]), QStringLiteral("通义万相 - 主号"));
      QCOMPARE(jsonText(choice.sources[2]["title"]), QStringLiteral("智谱清言"));
    }
  }

  // Picture addresses stay on the backend, whatever path an answer holds.
  void pictureAddress_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    // A path starting with one slash is joined onto backendBaseUrl with non-ASCII bytes
    // percent-encoded, as 风景 is; empty, relative, scheme-relative and full addresses, a leading @
    // or port, a backslash after the slash and a line break all give an empty result.
    QTest::newRow("thumbnail") << "/upload/album/a.png"
                               << "http://127.0.0.1:16898/upload/album/a.png";
    QTest::newRow("chinese name") << "/upload/风景.png"
                                  << "http://127.0.0.1:16898/upload/%E9%A3%8E%E6%99%AF.png";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("relative") << "upload/a.png"
                              << "";
    QTest::newRow("another host after @") << "@evil.example/x.png"
                                          << "";
    // An @ after the leading slash is part of the path and kept.
    QTest::newRow("at inside the path") << "/@evil.example/x.png"
                                        << "http://127.0.0.1:16898/@evil.example/x.png";
    QTest::newRow("scheme-relative") << "//evil.example/x.png"
                                     << "";
    QTest::newRow("full address") << "http://evil.example/x.png"
                                  << "";
    QTest::newRow("port change") << ":8080/x.png"
                                 << "";
    QTest::newRow("backslash") << "/\\evil.example/x.png"
                               << "";
    QTest::newRow("line break") << "/a.png\r\nHost: x"
                                << "";
  }
  void pictureAddress()
  {
    QFETCH(QString, path);
    QFETCH(QString, url);
    // mediaUrl reads the global backendBaseUrl, so it is set before each row.
    backendBaseUrl = QStringLiteral("http://127.0.0.1:16898");
    QCOMPARE(mediaUrl(path), url);
  }

  void wireKeyOrder_data()
  {
    keyOrderColumns();
    keyOrderRow("code.group.search", {});
    keyOrderRow("image.album.search", {});
  }
  void wireKeyOrder()
  {
    // Each entry sends the request named by a row in wireKeyOrder_data; static, so the hash is
    // built once and shared by the rows.
    static const QHash<QString, WireSender> senders{
        {"code.group.search", [] { return searchSnippetGroups(); }},
        {"image.album.search", [] { return searchImageAlbums(); }},
    };
    checkKeyOrder(senders);
  }
};

TARVIK_TEST_MAIN(MediaLogicTest)
#include "tst_media_logic.moc"
