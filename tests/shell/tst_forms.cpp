/*
 * Tests the shell's form controls under Qt Test: text and number input fields with their
 * validators, the shared validateFields check and the overlay toasts and spinner it reports
 * through, the labeled checkbox, the drop-down select, the text label builders and the icon
 * helpers. Each slot builds its widgets directly, on the stack or in a unique_ptr, and drives them
 * with QTest key clicks or the controls' own tap, step and pick methods. It then checks the shown
 * text, the "invalid" property and the overlay state. Qt Test pairs each slot ending in _data with
 * the slot of the same name, which fetches one row at a time.
 */
#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/glyph_icon.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/main_window.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using namespace tarvik;

namespace {

// Builds a heap field whose validator fails with the given message only when the text is empty.
// The caller owns the field, and every caller wraps it in a unique_ptr. The message is captured by
// value, so the validator stays valid after this returns.
TextInputField *requiredField(const QString &message)
{
  auto *field = new TextInputField("hint");
  field->setValidator([message](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return message;
    return std::nullopt;
  });
  return field;
}

// A failed check marks the editor through the dynamic "invalid" property. A property never set
// converts to false, so an editor that was never checked counts as valid.
bool looksInvalid(QWidget *editor)
{
  return editor->property("invalid").toBool();
}

void clearOverlay()
{
  hideLoading();
  // QTRY_VERIFY keeps processing events while it retries, so an overlay that fades out rather than
  // vanishing at once still gets time to go.
  QTRY_VERIFY(!isOverlayShown());
}

} // namespace

// Most slots rely on the overlay being clear when they start, which cleanup provides after every
// slot.
class FormTest : public QObject {
  Q_OBJECT

private slots:
  // Icons are shared per code point, size and colour: the pixmaps the toolkit derives from an
  // icon are cached under its identity, so a page opened again adds no cache entries.
  void iconsAreSharedAcrossWidgets()
  {
    // Equal arguments must give the same cache key, meaning one shared icon; changing only the
    // colour or only the size must give a different one.
    QCOMPARE(glyphIcon(Icons::folder, 12, Colors::grey).cacheKey(),
             glyphIcon(Icons::folder, 12, Colors::grey).cacheKey());
    QVERIFY(glyphIcon(Icons::folder, 12, Colors::grey).cacheKey() !=
            glyphIcon(Icons::folder, 12, Colors::red).cacheKey());
    QVERIFY(glyphIcon(Icons::folder, 12, Colors::grey).cacheKey() !=
            glyphIcon(Icons::folder, 16, Colors::grey).cacheKey());

    // Reads the last action on the editor, where addFieldAction is expected to add its action.
    // Zero stands for no action, so the non-zero check below fails instead of two missing icons
    // comparing equal.
    const auto actionIcon = [](TextInputField &field) {
      const QList<QAction *> actions = field.editor()->actions();
      return actions.isEmpty() ? qint64(0) : actions.last()->icon().cacheKey();
    };
    TextInputField first(QStringLiteral("a")), second(QStringLiteral("b"));
    addFieldAction(&first, Icons::folder, QStringLiteral("tip"), [] {});
    addFieldAction(&second, Icons::folder, QStringLiteral("tip"), [] {});
    QVERIFY(actionIcon(first) != 0);
    QCOMPARE(actionIcon(first), actionIcon(second));
  }

  // Qt Test calls initTestCase once before the first slot, so the main window singleton exists
  // before any control or overlay is used. It calls cleanup after every slot, also after a failing
  // one, so an overlay left behind never reaches the next slot.
  void initTestCase() { MainWindow::instance(); }
  void cleanup() { clearOverlay(); }

  void firstFailingFieldReportsAlone()
  {
    // Both fields start empty, so both would fail. Only the first is reported: its message is the
    // notice, and the second editor stays unmarked.
    std::unique_ptr<TextInputField> a(requiredField("请输入名称")), b(requiredField("请输入地址"));
    QVERIFY(!validateFields({a.get(), b.get()}));
    QCOMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(overlayText(), QString("请输入名称"));
    QVERIFY(looksInvalid(a->editor()));
    QVERIFY(!looksInvalid(b->editor()));

    // Once the first field passes, the next check moves both the outline and the notice to the
    // second field and clears the first field's outline.
    a->setText("x");
    QVERIFY(!validateFields({a.get(), b.get()}));
    QCOMPARE(overlayText(), QString("请输入地址")); // the new failure replaces the old notice
    QVERIFY(!looksInvalid(a->editor()));
    QVERIFY(looksInvalid(b->editor()));
  }

  void validityDoesNotDependOnOverlay_data()
  {
    // The overlay kind is carried as an int because the column is typed int. The None row still
    // expects the overlay to be shown: the error toast was asked to hide but has not gone yet.
    QTest::addColumn<int>("shown");
    QTest::newRow("error toast on screen") << int(OverlayKind::ErrorToast);
    QTest::newRow("toast fading out") << int(OverlayKind::None);
    QTest::newRow("spinner") << int(OverlayKind::Busy);
  }

  void validityDoesNotDependOnOverlay()
  {
    QFETCH(int, shown);
    // An error toast is always shown first. Hiding it leaves it fading out, while showing the
    // spinner puts it over the toast. In each case the overlay must still report itself shown
    // before validating.
    showErrorToast("earlier");
    if (shown == int(OverlayKind::None))
      hideLoading();
    else if (shown == int(OverlayKind::Busy))
      showLoading();
    QVERIFY(isOverlayShown());
    std::unique_ptr<TextInputField> field(requiredField("请输入名称"));
    // The failure and the outline must not depend on what the overlay shows, and in the spinner
    // row validation must not replace the spinner with a toast.
    QVERIFY(!validateFields({field.get()}));
    QVERIFY(looksInvalid(field->editor()));
    if (shown == int(OverlayKind::Busy))
      QCOMPARE(overlayKind(), OverlayKind::Busy); // the request's spinner is left alone
    field->setText("ok");
    QVERIFY(validateFields({field.get()}));
  }

  void liveFieldDoesNotToastAgain()
  {
    std::unique_ptr<TextInputField> field(requiredField("请输入名称"));
    // The first failure toasts and makes the field live. The second check of the same failing
    // field, after the overlay is cleared, outlines again but must show nothing.
    QVERIFY(!validateFields({field.get()}));
    clearOverlay();
    QVERIFY(!validateFields({field.get()}));
    QVERIFY(!isOverlayShown());
    // Typing a valid text while live clears the outline at once.
    field->show();
    QTest::keyClicks(field->editor(), "a");
    QVERIFY(!looksInvalid(field->editor()));
  }

  // After a failed check a field checks itself after every edit until it loses the focus: a
  // later edit that fails turns it red again (silently), also after an edit that passed.
  void liveCheckFollowsEveryEdit_data()
  {
    QTest::addColumn<bool>("numberField");
    QTest::newRow("text field") << false;
    QTest::newRow("number field") << true;
  }

  void liveCheckFollowsEveryEdit()
  {
    QFETCH(bool, numberField);
    QWidget box;
    auto *layout = new QVBoxLayout(&box);
    auto *text = new TextInputField("hint");
    text->setValidator([](const QString &t) -> std::optional<QString> {
      return t.size() < 3 ? std::optional<QString>("至少三个字") : std::nullopt;
    });
    // The number field starts at 5, which its validator accepts; only values above 100 fail.
    auto *number = new NumberInputField("hint", "5");
    number->setValidator([](double v) -> std::optional<QString> {
      return v > 100 ? std::optional<QString>("不能大于100") : std::nullopt;
    });
    // A plain line edit that only serves as somewhere else to move the focus.
    auto *elsewhere = new QLineEdit;
    for (QWidget *w : {static_cast<QWidget *>(text), static_cast<QWidget *>(number), static_cast<QWidget *>(elsewhere)})
      layout->addWidget(w);
    FormField *field = numberField ? static_cast<FormField *>(number) : static_cast<FormField *>(text);
    QWidget *editor = numberField ? static_cast<QWidget *>(number->editor()) : text->editor();
    // Both editors are expected to be line edits here; qobject_cast would give null for anything
    // else.
    auto *line = qobject_cast<QLineEdit *>(editor);
    const QString bad = numberField ? "500" : "ab";
    const QString good = numberField ? "50" : "abc";
    box.show();
    // Focus lands only in an active window, and focus changes arrive as events, hence the
    // activation and the retrying wait.
    QApplication::setActiveWindow(&box);
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());
    // Selecting everything first makes the typed keys replace the whole text instead of appending
    // to it.
    const auto typeText = [line](const QString &t) {
      line->selectAll();
      QTest::keyClicks(line, t);
    };

    // For the text field "ab" has two characters, below three; for the number field 500 is above
    // 100. Either way the explicit check fails, toasts and starts the live check.
    typeText(bad);
    QVERIFY(!validateFields({field}));
    QVERIFY(looksInvalid(editor));
    clearOverlay();
    typeText(good);
    QVERIFY(!looksInvalid(editor));
    typeText(bad);
    QVERIFY(looksInvalid(editor)); // red again after having passed
    QVERIFY(!isOverlayShown());    // and silently

    // Focus-out is delivered asynchronously, so the outline is awaited rather than checked at
    // once.
    elsewhere->setFocus(); // leaving the field ends the live check
    QTRY_VERIFY(!looksInvalid(editor));
    line->setFocus();
    // This text would fail the validator, yet no outline appears because the live check ended with
    // the focus-out.
    typeText(numberField ? "600" : "x");
    QVERIFY(!looksInvalid(editor));
  }

  void numberField_data()
  {
    // Each row gives the minimum, the start text, the action, the text expected afterwards, the
    // values passed to onChanged and the expected toast text.
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("action"); // "type:<text>" replaces the text, "append:<c>", "up", "down"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("told"); // values handed to onChanged, comma-separated
    QTest::addColumn<QString>("toast");
    QTest::newRow("below minimum") << 1 << "3"
                                   << "type:0"
                                   << "3"
                                   << ""
                                   << "不能小于1";
    QTest::newRow("not a number") << 1 << "3"
                                  << "type:x"
                                  << "3"
                                  << ""
                                  << "请勿输入非数字的其它字符";
    QTest::newRow("cleared counts as minimum") << 1 << "3"
                                               << "type:"
                                               << "1"
                                               << "1"
                                               << "";
    // Typing "1", "." and "5" one key at a time reports 1 after "1", 1 again after "1." and 1.5 at
    // the end, which gives "1,1,1.5".
    QTest::newRow("decimal typed key by key") << 0 << "3"
                                              << "type:1.5"
                                              << "1.5"
                                              << "1,1,1.5"
                                              << "";
    // Steps move by one. Down at the minimum of 1 stays at 1 and reports nothing; down from 2.5
    // with a minimum of 2 is clamped to 2 instead of going to 1.5.
    QTest::newRow("down at minimum") << 1 << "1"
                                     << "down"
                                     << "1"
                                     << ""
                                     << "";
    QTest::newRow("up from minimum") << 1 << "1"
                                     << "up"
                                     << "2"
                                     << "2"
                                     << "";
    QTest::newRow("up from a decimal") << 0 << "2.5"
                                       << "up"
                                       << "3.5"
                                       << "3.5"
                                       << "";
    QTest::newRow("down from a decimal") << 0 << "2.5"
                                         << "down"
                                         << "1.5"
                                         << "1.5"
                                         << "";
    QTest::newRow("down stops at minimum") << 2 << "2.5"
                                           << "down"
                                           << "2"
                                           << "2"
                                           << "";
    // An empty start counts as 0 here, so one step up gives 1.
    QTest::newRow("up from empty") << 0 << ""
                                   << "up"
                                   << "1"
                                   << "1"
                                   << "";
  }

  void numberField()
  {
    QFETCH(int, minimum);
    QFETCH(QString, initial);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    QFETCH(QString, toast);
    NumberInputField field("hint", initial);
    field.setMinimum(minimum);
    QStringList changes, checks;
    field.setOnChanged([&](double v) { changes << formatFieldNumber(v); });
    field.setValidator([&](double v) -> std::optional<QString> {
      checks << formatFieldNumber(v);
      return std::nullopt;
    });
    field.show();
    QLineEdit *edit = field.editor();
    if (action == "up") {
      field.stepUp();
    } else if (action == "down") {
      field.stepDown();
    } else {
      // mid(5) drops the five characters of the "type:" prefix.
      const QString text = action.mid(5);
      edit->selectAll();
      // An empty replacement is typed as a single Backspace, which deletes the selected text.
      if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
      else
        QTest::keyClicks(edit, text);
      // The test never moves the focus, so editingFinished is emitted by hand to run whatever the
      // field does when an edit is finished, as leaving it would.
      emit edit->editingFinished();
    }
    QCOMPARE(field.text(), shown);
    QCOMPARE(changes.join(','), told);
    if (action == "up" || action == "down")
      QCOMPARE(checks, changes); // the validator sees every step first
    QCOMPARE(overlayText(), toast);
  }

  void refusedEditRestoresLastAcceptedText()
  {
    NumberInputField field("hint", "3");
    field.setMinimum(1);
    QList<double> told;
    field.setOnChanged([&](double v) { told << v; });
    field.show();
    QLineEdit *edit = field.editor();
    edit->selectAll();
    // "5" is accepted and reported. Appending "x" makes "5x", which is refused, so the text
    // returns to "5" and no second value is reported.
    QTest::keyClicks(edit, "5");
    QTest::keyClicks(edit, "x");
    QCOMPARE(field.text(), QString("5"));
    QCOMPARE(told, QList<double>{5});
    QCOMPARE(field.value(), 5.0);
  }

  void emptyNumberValidatesAsMinimum()
  {
    // No minimum is set, and the empty field reaches the validator as 0. A failure from a number
    // validator is expected as an error toast rather than a notice.
    NumberInputField field("hint", "");
    double seen = -1;
    field.setValidator([&](double v) -> std::optional<QString> {
      seen = v;
      return QStringLiteral("太小");
    });
    QVERIFY(!validateFields({&field}));
    QCOMPARE(seen, 0.0);
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
  }

  // A field destroyed with the focus in its editor (a closed dialog's layer) clears that focus only
  // after its members are gone; the editor's focus-out must not reach the field any more (it used
  // to rewrite the emptied editor and assign a destroyed text).
  void destroyedNumberFieldIgnoresFocusOut()
  {
    // The window is the field's parent, but the field is deleted on its own while its editor still
    // holds the focus.
    std::unique_ptr<QWidget> window(new QWidget);
    auto *field = new NumberInputField("hint", "", window.get());
    new QVBoxLayout(window.get());
    window->layout()->addWidget(field);
    window->show();
    QApplication::setActiveWindow(window.get());
    field->editor()->setFocus();
    QTRY_VERIFY(field->editor()->hasFocus());
    QStringList rewritten;
    // The connection records any text the editor receives while the field is destroyed; none may
    // arrive.
    connect(field->editor(), &QLineEdit::textChanged, this, [&](const QString &text) { rewritten << text; });
    delete field;
    QCOMPARE(rewritten, QStringList());
  }

  void checkboxRefusalTellsOwnerTheRevertedValue()
  {
    LabeledCheckbox box(false, 18);
    QList<bool> told;
    box.setOnChanged([&](bool v) { told << v; });
    // The asynchronous handler answers after a 50 ms single-shot timer. It returns a Json value
    // instead of nullopt, which counts as a refusal. The timer lives in the coroutine frame, so it
    // survives the co_await.
    box.setOnChangedAsync([](bool) -> QCoro::Task<std::optional<Json>> {
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(50);
      co_await timer;
      co_return Json("服务器拒绝");
    });
    box.tapBox();
    // The tick shows at once. QTRY_COMPARE then processes events until the answer reverts it, and
    // onChanged must be told first true and then false.
    QCOMPARE(box.shownValue(), true); // shown until the answer comes
    QTRY_COMPARE(box.shownValue(), false);
    QCOMPARE(told, (QList<bool>{true, false}));
  }

  void checkboxKeepsUserTickOnUnchangedOwnerValue()
  {
    LabeledCheckbox box(false, 18, new QWidget);
    // Tapping the label ticks the box just as tapping the box does.
    box.tapLabel();
    QCOMPARE(box.shownValue(), true);
    // Setting the value the owner last gave does not undo the user's tick. A true followed by
    // false is a real change, so false is shown. A disabled box ignores taps.
    box.setValue(false); // the owner rebuilds with the same value
    QCOMPARE(box.shownValue(), true);
    box.setValue(true);
    box.setValue(false);
    QCOMPARE(box.shownValue(), false);
    box.setDisabled(true);
    box.tapBox();
    QCOMPARE(box.shownValue(), false);
  }

  void dropdownChoices()
  {
    // Only items with an id and a title or name become choices: the item with only an id and the
    // empty object are dropped. The shown text comes from title or name.
    const Json items = Json::parse(R"([{"id":3,"title":"三"},{"id":4,"name":"四"},{"id":5},{}])");
    DropdownSelect select("请选择", "4", items);
    QCOMPARE(select.choiceIds(), (QStringList{"3", "4"}));
    QCOMPARE(select.shownText(), QString("四"));
    // An empty id, or an id that matches no choice, selects nothing and shows the hint.
    select.setSelectedId("");
    QCOMPARE(select.shownText(), QString("请选择"));
    select.setSelectedId("99"); // matches nothing: no failure, the hint shows
    QCOMPARE(select.shownText(), QString("请选择"));
  }

  // A field of n lines shows n lines whole: none is cut at the bottom, nothing scrolls.
  void multiLineFieldShowsItsLinesWhole_data()
  {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("fontPx");
    QTest::newRow("3 lines, 14 px") << 3 << 14;
    QTest::newRow("3 lines, 12 px") << 3 << 12;
    QTest::newRow("2 lines, 14 px") << 2 << 14;
  }
  void multiLineFieldShowsItsLinesWhole()
  {
    QFETCH(int, lines);
    QFETCH(int, fontPx);
    TextInputField field(QStringLiteral("hint"));
    field.setMaxLines(lines);
    field.setFontSize(fontPx);
    QStringList text;
    for (int i = 1; i <= lines; ++i)
      text << QStringLiteral("第%1行 line %1").arg(i);
    field.setText(text.join(QLatin1Char('\n')));
    // The height is the field's own size hint, so the test checks that the hint leaves room for
    // every line.
    field.resize(320, field.sizeHint().height());
    field.show();
    // Layout happens in posted events, so they are run before anything is measured.
    testing::runPendingEvents(); // laid out
    auto *edit = qobject_cast<QPlainTextEdit *>(field.editor());
    QVERIFY(edit);
    // A scroll bar maximum of 0 means nothing can scroll, and the end cursor's bottom inside the
    // viewport means the last line is not cut.
    QCOMPARE(edit->verticalScrollBar()->maximum(), 0);
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    QVERIFY2(edit->cursorRect(end).bottom() < edit->viewport()->height(),
             qPrintable(QStringLiteral("%1 / %2").arg(edit->cursorRect(end).bottom()).arg(edit->viewport()->height())));
  }

  // The drop-down shows its arrow inside its box, clear of the chosen text.
  void dropdownShowsItsArrow()
  {
    // The choice ids are integers in the Json while the selected id is a string, and they still
    // match.
    DropdownSelect select(QStringLiteral("请选择SSH密钥"), QStringLiteral("1"),
                          Json::array({{{"id", 1}, {"name", "deploy"}}, {{"id", 2}, {"name", "office"}}}));
    select.resize(240, select.sizeHint().height());
    select.show();
    testing::runPendingEvents(); // laid out
    // The arrow is found by its object name, so renaming that object breaks this test.
    QWidget *arrow = select.findChild<QWidget *>(QStringLiteral("dropdownArrow"));
    QVERIFY(arrow && arrow->isVisible());
    const QRect box = select.comboBox()->rect();
    // The arrow's origin is mapped into the combo box's coordinates so that both rectangles use
    // one frame.
    const QRect at(arrow->mapTo(select.comboBox(), QPoint(0, 0)), arrow->size());
    QVERIFY(box.contains(at));
    QVERIFY(at.left() > box.width() / 2);
    // The style's edit field rectangle is where the chosen text is drawn, and the arrow must not
    // overlap it.
    QStyleOptionComboBox option;
    option.initFrom(select.comboBox());
    const QRect text = select.comboBox()->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                  QStyle::SC_ComboBoxEditField, select.comboBox());
    QVERIFY(!text.intersects(at));
  }

  void dropdownEmptyErrorMarksWithoutToast()
  {
    DropdownSelect select("请选择", "", Json::parse(R"([{"id":1,"name":"a"}])"));
    // The validator never returns nullopt, so any pick fails. The test checks that a failure from
    // pick marks the select but shows no overlay.
    select.setValidator([](const std::optional<QString> &) -> std::optional<QString> { return QString(); });
    select.pick("1");
    QVERIFY(select.isInvalid());
    QVERIFY(!isOverlayShown());
  }

  void textBuilders()
  {
    std::unique_ptr<TextLabel> empty(smallText(""));
    // An empty text is stored as a single U+200B character instead of as nothing.
    QCOMPARE(empty->text(), QString(QChar(0x200B)));

    const QString domain = "abcdefghijklmnopqrstuvwxyz0123456789.com";
    // Designated initialisers set only the line limit; the colour and the tap handler stay empty.
    std::unique_ptr<TextLabel> cut(smallText(domain, {.color = {}, .maxLines = 1, .onTap = {}}));
    QVERIFY(cut->isElidedAt(120));
    // U+200B characters are removed before the check, so only the visible start and the trailing
    // U+2026 are compared.
    const QString shown = cut->shownTextAt(120).remove(QChar(0x200B));
    QVERIFY2(shown.startsWith("abc") && shown.endsWith(QChar(0x2026)), qPrintable(shown));

    const QString longText = QString("很长的说明文字").repeated(20);
    std::unique_ptr<TextLabel> wrapped(bodyText(longText));
    // With no line limit, long text wraps onto several lines without being elided; with a limit of
    // one it stays on one line and is elided.
    QVERIFY(wrapped->lineCountAt(200) > 1);
    QVERIFY(!wrapped->isElidedAt(200));
    std::unique_ptr<TextLabel> oneLine(bodyText(longText, {.color = {}, .maxLines = 1, .onTap = {}}));
    QCOMPARE(oneLine->lineCountAt(200), 1);
    QVERIFY(oneLine->isElidedAt(200));
  }

  // A label keeps the lines of the last width it was asked for; every change of what they depend
  // on (text, font, line limit, margins) must lay it out again, at the same width too.
  void textLabelLaysOutAgainAfterEveryChange()
  {
    // Locals are destroyed in reverse order, so the label goes first while it is still a child.
    // The other order would have the parent delete a stack object.
    QWidget parent; // before the label, which it outlives
    TextLabel label("短");
    QCOMPARE(label.lineCountAt(200), 1);
    const int shortWidth = label.sizeHint().width();
    label.setText(QString("很长的说明文字").repeated(20));
    QVERIFY(label.lineCountAt(200) > 1);
    QVERIFY(label.sizeHint().width() > shortWidth);
    const int lines = label.lineCountAt(200);
    // A larger pixel size at the same width gives more lines; the 8 px font below gives fewer.
    label.setPixelSize(24);
    QVERIFY(label.lineCountAt(200) > lines);
    QFont small = label.font();
    small.setPixelSize(8);
    label.setFont(small);
    QVERIFY(label.lineCountAt(200) < lines);
    label.setMaxLines(1);
    QCOMPARE(label.lineCountAt(200), 1);
    QVERIFY(label.isElidedAt(200));
    label.setMaxLines(0);
    label.setText("短");
    QVERIFY(!label.isElidedAt(200));
    label.setText(QString("很长的说明文字").repeated(20));
    const int unpadded = label.lineCountAt(200);
    // A right margin of 100 px leaves only 100 px of the 200 for the text, so it wraps onto more
    // lines.
    label.setInnerMargin(QMargins(0, 0, 100, 0));
    QVERIFY(label.lineCountAt(200) > unpadded);
    parent.setFont(small);
    label.setInnerMargin(QMargins());
    label.setFont(QFont()); // follows the parent's font from now on
    const int before = label.lineCountAt(200);
    // After reparenting, a change of the parent's font alone must still lay the label out again.
    label.setParent(&parent);
    QFont large = small;
    large.setPixelSize(30);
    parent.setFont(large);
    QVERIFY(label.lineCountAt(200) > before);
  }

  void iconSizesAndLinkColour()
  {
    QCOMPARE(iconButtonSize(Icon{0xE5CD, 18, {}}, std::nullopt), 19);
    // An explicit size replaces the size derived from the icon.
    QCOMPARE(iconButtonSize(Icon{0xE5CD, 18, {}}, 16), 16);
    QCOMPARE(iconButtonSize(Icon{0xE5CD, 0, {}}, std::nullopt), 25);
    // A link always takes the accent colour whatever colour is given; otherwise the given colour
    // is used, and grey when the colour is left empty.
    QCOMPARE(iconLabelLinkColor(Qt::red, true), Colors::accent);
    QCOMPARE(iconLabelLinkColor(Qt::red, false), QColor(Qt::red));
    QCOMPARE(iconLabelLinkColor({}, false), Colors::grey);
  }
};

// The class is declared in this .cpp file, so its moc output is included here for Q_OBJECT to
// link.
TARVIK_TEST_MAIN(FormTest)
#include "tst_forms.moc"
