// The keys of a page's buttons: Tab reaches them, Enter and Space press them (once per press,
// never a disabled one, never under the overlay or an open box), the button with the keys shows a
// mark when they came by the keyboard, and fields keep their own Enter.

#include "core/controls/button_builders.h"
#include "core/controls/focus_mark.h"
#include "core/controls/icons.h"
#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/main_window.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvik;

namespace {

// A page as the list pages build theirs: a one-line field, the three kinds of button a page shows
// (a push button, an icon tool button, a tap area such as the bottom bar's), a field behind them.
class ProbePage : public QWidget {
public:
  explicit ProbePage(QWidget *window) : QWidget(window)
  {
    auto *row = new QHBoxLayout(this);
    field = new QLineEdit;
    field->setObjectName("field");
    push = actionButton(QStringLiteral("新增"), [this] { ++presses["push"]; });
    tool = iconButton(
        Icon{Icons::add, 20, {}}, [this] { ++presses["tool"]; }, std::nullopt, QStringLiteral("添加"));
    tap = qobject_cast<QAbstractButton *>(
        bottomBarButton(Icons::add, QStringLiteral("删除"), QString(), [this] { ++presses["tap"]; }));
    tail = new QLineEdit;
    tail->setObjectName("tail");
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(push), static_cast<QWidget *>(tool),
                       static_cast<QWidget *>(tap), static_cast<QWidget *>(tail)})
      row->addWidget(w);
    setGeometry(100, 100, 700, 80);
    show();
  }

  QAbstractButton *button(const QString &name) const
  {
    return name == "push"   ? static_cast<QAbstractButton *>(push)
           : name == "tool" ? static_cast<QAbstractButton *>(tool)
                            : tap;
  }
  int allPresses() const
  {
    int all = 0;
    for (int n : presses)
      all += n;
    return all;
  }

  QLineEdit *field;
  QPushButton *push;
  QToolButton *tool;
  QAbstractButton *tap;
  QLineEdit *tail;
  QHash<QString, int> presses;
};

// Presses `key` on `target` as a key held down: the press, the repeats the keyboard sends while
// it is held, the release.
void holdKey(QWidget *target, Qt::Key key)
{
  QTest::simulateEvent(target, true, key, Qt::NoModifier, QString(), false);
  for (int i = 0; i < 3; ++i)
    QTest::simulateEvent(target, true, key, Qt::NoModifier, QString(), true);
  QTest::simulateEvent(target, false, key, Qt::NoModifier, QString(), false);
}

} // namespace

class ButtonKeysTest : public QObject {
  Q_OBJECT
  QPointer<ProbePage> m_page;

private slots:
  void initTestCase()
  {
    MainWindow::instance()->resize(1024, 750);
    MainWindow::current()->show();
  }
  void init()
  {
    m_page = new ProbePage(MainWindow::current());
    MainWindow::current()->activateWindow();
    QTRY_VERIFY(MainWindow::current()->isActiveWindow());
    QTest::mouseClick(m_page->field, Qt::LeftButton); // the keys start in the field, by a click
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_page->field));
  }
  void cleanup()
  {
    QVERIFY(testing::clearLayers());
    delete m_page;
  }

  // A button of the page that has the keys takes Enter, keypad Enter and Space itself: once per
  // press, however long the key is held. A disabled one, and one under the overlay or an open
  // box, presses nothing, and the key goes on to nothing else either.
  void pageButtonTakesEnter_data()
  {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("cover"); // what stands between the key and the button
    QTest::addColumn<int>("presses");
    QTest::newRow("Enter on a push button") << "push" << int(Qt::Key_Return) << false << "none" << 1;
    QTest::newRow("keypad Enter on a push button") << "push" << int(Qt::Key_Enter) << false << "none" << 1;
    QTest::newRow("Enter on a tool button") << "tool" << int(Qt::Key_Return) << false << "none" << 1;
    QTest::newRow("Enter on a tap area") << "tap" << int(Qt::Key_Return) << false << "none" << 1;
    QTest::newRow("Space on a tap area") << "tap" << int(Qt::Key_Space) << false << "none" << 1;
    QTest::newRow("Enter held on a push button") << "push" << int(Qt::Key_Return) << true << "none" << 1;
    QTest::newRow("Enter held on a tap area") << "tap" << int(Qt::Key_Return) << true << "none" << 1;
    QTest::newRow("Enter on a disabled button") << "push" << int(Qt::Key_Return) << false << "disabled" << 0;
    QTest::newRow("Enter under the spinner") << "push" << int(Qt::Key_Return) << false << "spinner" << 0;
    QTest::newRow("Enter under a toast") << "tap" << int(Qt::Key_Return) << false << "toast" << 0;
    QTest::newRow("Enter under an open box") << "push" << int(Qt::Key_Return) << false << "box" << 0;
  }
  void pageButtonTakesEnter()
  {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, held);
    QFETCH(QString, cover);
    QFETCH(int, presses);
    QAbstractButton *target = m_page->button(button);
    QVERIFY(testing::tabTo(target));
    int boxPresses = 0;
    if (cover == "disabled") {
      target->setEnabled(false); // the keys move on, the key is sent to the button all the same
    } else if (cover == "spinner") {
      showLoading();
    } else if (cover == "toast") {
      showErrorToast(QStringLiteral("失败"));
    } else if (cover == "box") {
      auto *box = new FormDialog(QStringLiteral("确认"));
      box->contentLayout()->addLayout(box->footer({.onSubmit = [&boxPresses] { ++boxPresses; }}));
      openDialogLayer(box);
      QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));
    }
    if (held)
      holdKey(target, Qt::Key(key));
    else
      QTest::keyClick(target, Qt::Key(key));
    if (presses > 0)
      QTRY_COMPARE(m_page->presses.value(button), presses);
    QVERIFY(testing::staysTrueFor(50, [&] { return m_page->allPresses() == presses && boxPresses == 0; }));
  }

  // The mark shows on the button with the keys when they came by the keyboard (Tab, Backtab, or
  // the program moving them after a key, as a box closed by Escape hands them back), never after a
  // click; it goes when the keys leave, and the button looks as before.
  void markFollowsTheKeyboard_data()
  {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("marked");
    QTest::newRow("Tab to a push button") << "tab"
                                          << "push" << true;
    QTest::newRow("Tab to a tap area") << "tab"
                                       << "tap" << true;
    QTest::newRow("Backtab to a tool button") << "backtab"
                                              << "tool" << true;
    QTest::newRow("a click on a push button") << "click"
                                              << "push" << false;
    QTest::newRow("moved by the program after a key") << "program after key"
                                                      << "push" << true;
    QTest::newRow("moved by the program after a click") << "program after click"
                                                        << "push" << false;
    QTest::newRow("back from a box closed by Escape") << "escape"
                                                      << "push" << true;
    QTest::newRow("back from a box closed by a click on 取消") << "cancel"
                                                               << "push" << false;
  }
  void markFollowsTheKeyboard()
  {
    QFETCH(QString, how);
    QFETCH(QString, button);
    QFETCH(bool, marked);
    QAbstractButton *target = m_page->button(button);
    const QImage idle = target->grab().toImage();
    if (how == "tab") {
      QVERIFY(testing::tabTo(target));
    } else if (how == "backtab") {
      m_page->tail->setFocus();
      QVERIFY(testing::tabTo(target, true));
    } else if (how == "click") {
      QTest::mouseClick(target, Qt::LeftButton);
    } else if (how == "program after key") {
      QTest::keyClick(m_page->field, Qt::Key_A);
      target->setFocus();
    } else if (how == "program after click") {
      QTest::mouseClick(m_page->field, Qt::LeftButton);
      target->setFocus();
    } else {
      QTest::mouseClick(target, Qt::LeftButton); // the box opens over the button that has the keys
      auto *box = new FormDialog(QStringLiteral("确认"));
      box->contentLayout()->addWidget(new QLineEdit);
      box->contentLayout()->addLayout(box->footer({.onSubmit = [] {}}));
      openDialogLayer(box);
      QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));
      QVERIFY(!shownFocusMark(target));
      if (how == "escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      else
        QTest::mouseClick(findButton(box, QStringLiteral("取消")), Qt::LeftButton);
      QTRY_VERIFY(!topDialogLayer());
    }
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(target));
    if (!marked) {
      QVERIFY(testing::staysTrueFor(50, [&] { return !shownFocusMark(target); }));
      return;
    }
    QTRY_VERIFY(shownFocusMark(target));
    QVERIFY(target->grab().toImage() != idle);
    QTest::keyClick(target, Qt::Key_Tab); // the keys move on: the mark goes with them
    QVERIFY(QApplication::focusWidget() != target);
    QTRY_VERIFY(!shownFocusMark(target));
    QCOMPARE(target->grab().toImage(), idle);
  }

  // Fields keep their own Enter: a search field searches, a multi-line box starts a new line, a
  // one-line field of a page form leaves it to nobody; no button of the page is pressed.
  void fieldsKeepTheirEnter_data()
  {
    QTest::addColumn<QString>("field");
    QTest::newRow("search field") << "search";
    QTest::newRow("multi-line box") << "multi";
    QTest::newRow("one-line field") << "line";
  }
  void fieldsKeepTheirEnter()
  {
    QFETCH(QString, field);
    int searches = 0;
    auto *input = new TextInputField(QStringLiteral("名称"));
    if (field == "search")
      searchField(input, [&searches] { ++searches; });
    else if (field == "multi")
      input->setMultiLine(true, 80);
    m_page->layout()->addWidget(input);
    testing::type(input, QStringLiteral("甲"));
    input->editor()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), input->editor());
    QTest::keyClick(input->editor(), Qt::Key_Return);
    QCOMPARE(searches, field == "search" ? 1 : 0);
    QCOMPARE(input->text().contains(u'\n'), field == "multi"); // a new line, wherever the cursor stood
    QCOMPARE(input->text().remove(u'\n'), QStringLiteral("甲"));
    QCOMPARE(QApplication::focusWidget(), input->editor());
    QVERIFY(testing::staysTrueFor(50, [&] { return m_page->allPresses() == 0; }));
  }
};

TARVIK_TEST_MAIN(ButtonKeysTest)
#include "tst_button_keys.moc"
