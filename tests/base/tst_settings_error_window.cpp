// The window shown when the settings file cannot be read: it names the file and the reason as
// plain text, and closing it ends the application.

#include "app/settings_error_window.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class SettingsErrorWindowTest : public QObject {
  Q_OBJECT
private slots:
  void namesTheFileAndTheReasonAndEndsTheApplication()
  {
    const QString file = QStringLiteral("/home/u/.local/share/tarvik/<b>settings</b>.json");
    const QString reason = QStringLiteral("Permission denied");
    QPointer<QWidget> window = tarvik::showSettingsError(file, reason);
    QVERIFY(window && window->isVisible());
    auto *details = window->findChild<QLabel *>(QStringLiteral("settingsErrorDetails"));
    QVERIFY(details);
    QCOMPARE(details->textFormat(), Qt::PlainText);
    QVERIFY(details->text().contains(file));
    QVERIFY(details->text().contains(reason));

    QPushButton *close = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>())
      if (button->text() == QStringLiteral("关闭"))
        close = button;
    QVERIFY(close);
    // The application's loop stands in here: closing the window makes it return 1.
    QEventLoop loop;
    QTimer::singleShot(0, close, &QPushButton::click);
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(-99); });
    QCOMPARE(loop.exec(), 1);
    QTRY_VERIFY(!window);
  }
};

TARVIK_TEST_MAIN(SettingsErrorWindowTest)
#include "tst_settings_error_window.moc"
