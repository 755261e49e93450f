#pragma once

// The main function of every test program: QTest's own, followed by the end that the tests' own
// windows never get. Pages and dialogs opened on demand (the main window of Navigator::instance(),
// the bare host window of a dialog opened without one) live until the program ends, and so do the
// coroutines waiting on them: a navigator tells its openers that their pages are gone on a queued
// call, which the application object drops unrun when it goes, and a coroutine that never resumes
// is never freed. Leak detection would list every such frame, and a real leak would hide among them.

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#ifdef QT_WIDGETS_LIB
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#endif

namespace testing {

// Each round delivers what the previous one queued: deletions, then the waiters they finished,
// then what those waiters did on their way out.
inline void endTestProgram()
{
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

#ifdef QT_WIDGETS_LIB
// Runs after the test object is gone, so that no window it owns is deleted twice.
inline void endWidgetTestProgram()
{
  QList<QPointer<QWidget>> windows;
  for (QWidget *window : QApplication::topLevelWidgets())
    windows.append(window);
  for (const QPointer<QWidget> &window : windows)
    delete window.data(); // a window deleted with an earlier one is null here
  endTestProgram();
}
#endif

} // namespace testing

#define TARVIK_TEST_MAIN_WITH(TestObject, end, ...)                                                                    \
  int main(int argc, char *argv[])                                                                                     \
  {                                                                                                                    \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                                 \
    __VA_ARGS__                                                                                                        \
    int result = 0;                                                                                                    \
    {                                                                                                                  \
      TestObject tc;                                                                                                   \
      QTEST_SET_MAIN_SOURCE_PATH                                                                                       \
      result = QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    end();                                                                                                             \
    return result;                                                                                                     \
  }

#define TARVIK_TEST_MAIN(TestObject)                                                                                   \
  TARVIK_TEST_MAIN_WITH(TestObject, testing::endWidgetTestProgram, QTEST_MAIN_SETUP())
#define TARVIK_TEST_GUILESS_MAIN(TestObject)                                                                           \
  TARVIK_TEST_MAIN_WITH(TestObject, testing::endTestProgram, QTEST_QAPP_SETUP(QCoreApplication))
