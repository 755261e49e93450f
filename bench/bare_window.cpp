// The reference of the memory bench: a bare Qt Widgets window of the application window's size
// showing a line of Chinese text, built with the same flags. Once it has painted and rested, it
// prints its resident memory (see resident_memory.h) and ends.

#include "bench/resident_memory.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char *argv[])
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("欢迎使用：一个只显示中文文字的空白窗口"));
  label.setAlignment(Qt::AlignCenter);
  label.resize(1024, 750);
  label.show();
  const int restMs = argc > 1 ? atoi(argv[1]) : 3000;
  QTimer::singleShot(restMs, &app, [] {
    bench::printResidentMemory(bench::readResidentMemory());
    std::_Exit(0);
  });
  return app.exec();
}
