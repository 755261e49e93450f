// The window's fonts: bold text is drawn from the regular CJK face, emboldened, so the bold CJK file
// is never mapped, and bold text still looks bold.

#include "core/shell/main_window.h"
#include "support/test_main.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tarvik;

namespace {

const QString kRegularCjkFile = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

// How much ink a line of text leaves (the sum of its darkness).
qint64 inkOf(const QString &text, QFont::Weight weight)
{
  QFont font = QApplication::font();
  font.setPixelSize(16);
  font.setWeight(weight);
  QImage image(240, 40, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
  }
  qint64 ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    const uchar *line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      ink += 255 - line[x];
  }
  return ink;
}

bool boldCjkFileMapped()
{
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return false;
  return maps.readAll().contains("NotoSansCJK-Bold");
}

} // namespace

class AppFontsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { loadAppFonts(); }

  // Chinese and Latin titles in bold carry clearly more ink than the same text in regular weight.
  void boldTextLooksBold_data()
  {
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QStringLiteral("安装随机站包");
    QTest::newRow("latin") << QStringLiteral("Tarvik 2026");
  }
  void boldTextLooksBold()
  {
    QFETCH(QString, text);
    const qint64 regular = inkOf(text, QFont::Normal);
    const qint64 bold = inkOf(text, QFont::Bold);
    QVERIFY2(regular > 0, "nothing was drawn");
    QVERIFY2(bold * 100 > regular * 115, qPrintable(QStringLiteral("bold %1, regular %2").arg(bold).arg(regular)));
  }

  // Where the regular CJK file is there, bold text never maps the bold one.
  void boldCjkFileStaysUnmapped()
  {
    if (!QFile::exists(kRegularCjkFile))
      QSKIP("no Noto Sans CJK on this machine");
    inkOf(QStringLiteral("网站管理"), QFont::Bold);
    QVERIFY(!boldCjkFileMapped());
  }
};

TARVIK_TEST_MAIN(AppFontsTest)
#include "tst_app_fonts.moc"
