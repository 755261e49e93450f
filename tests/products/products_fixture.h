#pragma once

#include "standin_backend/standin.h"
#include "support/standin_client.h"

#include <QByteArray>
#include <QList>
#include <QSqlQuery>
#include <QString>

// The stand-in with websites and products put straight into it, and time moved forward for its
// import and publish tasks.
struct ProductsFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Pr7dUcT2sKe9yQw4eRt6yUi1oPa3sDf5");

  ProductsFixture() : StandinClient(sharedKey) {}

  qint64 addSite(const QString &domain, const QString &title, int status = 1)
  {
    const standin::Json site{{"domain", domain.toStdString()}, {"title", title.toStdString()}, {"host_id", 1},
                             {"host_name", "10.0.0.1"},        {"app_base", "WordPress"},      {"status", status}};
    const standin::Json none = standin::Json::object();
    standin::Call call{*backend, none, backend->database()};
    return standin::addWebsite(call, site);
  }

  // A CSV file as "product.import.csv" receives it.
  standin::Json importCsv(const QByteArray &bytes)
  {
    return call({{"method", "product.import.csv"},
                 {"file", {{"data_base64", bytes.toBase64().toStdString()}, {"filename", "goods.csv"}}}});
  }

  // Moves every running import and publish task `ms` milliseconds into its past.
  void passTime(qint64 ms) { sql(QStringLiteral("UPDATE product_crons SET started_ms = started_ms - %1").arg(ms)); }

  standin::Json search(qint64 cateId = 0, qint64 tagId = 0, qint64 page = 1)
  {
    return call({{"method", "product.search"}, {"page", page}, {"limit", 10}, {"cate_id", cateId}, {"tag_id", tagId}});
  }

  QList<qint64> productIds(const standin::Json &answer)
  {
    QList<qint64> ids;
    for (const auto &product : answer.value("product_list", standin::Json::array()))
      ids << product.value("id", qint64(0));
    return ids;
  }
};

// Twelve products in two categories and with two tags, one of them with a bad price or not.
inline QByteArray sampleCsv(bool withBadRow = false)
{
  QByteArray csv = "\xEF\xBB\xBF"
                   "标题,价格,最高价,库存,SKU,分类,标签,图片\r\n";
  for (int i = 1; i <= 12; ++i) {
    const bool shirts = i <= 7;
    csv += QStringLiteral("\"商品 %1, 特价\",%2,%3,%4,SK-%1,%5,%6,%7\r\n")
               .arg(i)
               .arg(withBadRow && i == 3 ? QStringLiteral("九十九") : QString::number(10 + i))
               .arg(i % 2 ? QString::number(20 + i) : QString())
               .arg(i * 3)
               .arg(shirts ? QStringLiteral("服装>衬衫") : QStringLiteral("服装>外套"))
               .arg(i % 3 ? QStringLiteral("新品|包邮") : QStringLiteral("包邮"))
               .arg(i == 1 ? QStringLiteral("https://img.example.com/1.png") : QString())
               .toUtf8();
  }
  return csv;
}
