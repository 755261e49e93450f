// What the stand-in keeps and writes stays bounded and private: the store of dropped pictures,
// the modes of the files it writes, and ids below 0. Which methods may walk a whole table is
// measured by bench/standin_quick_methods_bench, over every quick method the registry holds.

#include "standin/standin_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::WriteOther | QFileDevice::ExeOther;

QString pathOf(const Json &answer, const char *key)
{
  return QString::fromStdString(answer.value(key, std::string()));
}

QString urlPath(const Json &answer)
{
  return QUrl(pathOf(answer, "url")).path();
}

} // namespace

class StandinBoundsTest : public QObject {
  Q_OBJECT
private slots:
  void init() { startInitialised(m_backend); }
  void cleanup() { m_backend.reset(); }

  // Pictures dropped for ads stay served while they fit the store; the oldest go first, and the
  // pictures the stand-in ships with stay.
  void pictureStoreIsBounded()
  {
    const qint64 each = 10 * 1024 * 1024 - 64;
    QList<QString> served;
    for (int i = 0; i < 8; ++i) {
      const QString file = m_dir.filePath(QStringLiteral("p%1.png").arg(i));
      QFile out(file);
      QVERIFY(out.open(QIODevice::WriteOnly));
      QByteArray data("\x89PNG\r\n\x1a\n", 8);
      data += QByteArray::number(i);
      data.resize(each, '\0');
      out.write(data);
      out.close();
      const Json answer = m_backend->handle({{"method", "image.url.get"}, {"image_path", file.toStdString()}});
      QCOMPARE(answer.value("code", -1), 0);
      served.append(urlPath(answer));
      QVERIFY(m_backend->registry().uploadBytes() <= standin::Registry::maxUploadBytes);
    }
    const auto &registry = m_backend->registry();
    QVERIFY(!registry.staticFile(served.first()));
    QVERIFY(registry.staticFile(served.last()));
    QVERIFY(registry.staticFile(served[served.size() - 6]));
    QVERIFY(registry.staticFile(QStringLiteral("/logo/wordpress-60.png")));
    // Handing a picture over again keeps it, as the newest.
    const QString again = m_dir.filePath(QStringLiteral("p%1.png").arg(2));
    QCOMPARE(urlPath(m_backend->handle({{"method", "image.url.get"}, {"image_path", again.toStdString()}})), served[2]);
    QVERIFY(registry.staticFile(served[2]));
    QVERIFY(registry.uploadBytes() <= standin::Registry::maxUploadBytes);
  }

  // Templates and exports are readable only by the user, as are their folders.
  void writtenFilesArePrivate()
  {
    const Json demo = m_backend->handle({{"method", "web.sql.excel.demo"}, {"domain_list", {"a.com"}}});
    QCOMPARE(demo.value("code", -1), 0);
    const QString workbook = pathOf(demo, "excel_path");

    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    call.query(QStringLiteral("INSERT INTO articles (title, content) VALUES ('标题', '正文')"));
    const QList<QPair<const char *, bool>> exports{{"article.export.excel", true}, {"article.export.txt", false}};
    QStringList written{workbook};
    for (const auto &[method, isFile] : exports) {
      const Json answer = m_backend->handle({{"method", method}, {"check_all", "true"}});
      QVERIFY2(answer.value("code", -1) == 0, qPrintable(msgOf(answer)));
      const QString path = pathOf(answer, "export_path");
      if (isFile) {
        written.append(path);
      } else {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY((QFileInfo(path).permissions() & kOthers) == 0);
        for (const QString &name : QDir(path).entryList(QDir::Files))
          written.append(QDir(path).filePath(name));
      }
    }
    QVERIFY(written.size() >= 3);
    for (const QString &file : written) {
      QVERIFY2((QFileInfo(file).permissions() & kOthers) == 0, qPrintable(file));
      QVERIFY2((QFileInfo(QFileInfo(file).absolutePath()).permissions() & kOthers) == 0, qPrintable(file));
    }
  }

  void negativeIdsRefused_data()
  {
    QTest::addColumn<QString>("request");
    QTest::newRow("code.web.save id") << R"({"method":"code.web.save","id":"-5","base":"自定义","setup":"{}","script":"x"})";
    QTest::newRow("web.get web_id") << R"({"method":"web.get","web_id":"-1"})";
    QTest::newRow("web.search ids") << R"({"method":"web.search","ids":["3","-3"]})";
    QTest::newRow("web.search gid") << R"({"method":"web.search","gid":"-2"})";
    QTest::newRow("host.delete host_id") << R"({"method":"host.delete","host_id":"-1"})";
    QTest::newRow("web.tip.clear check_ids") << R"({"method":"web.tip.clear","check_ids":["2","-7"]})";
  }
  void negativeIdsRefused()
  {
    QFETCH(QString, request);
    const Json answer = m_backend->handle(Json::parse(request.toStdString()));
    QCOMPARE(answer.value("code", 0), int(standin::BadRequestCode));
    QVERIFY(isChinese(msgOf(answer)));
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM code_web"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toLongLong(), 0);
  }

private:
  QTemporaryDir m_dir;
  std::unique_ptr<Backend> m_backend;
};

QTEST_GUILESS_MAIN(StandinBoundsTest)
#include "test_standin_bounds.moc"
