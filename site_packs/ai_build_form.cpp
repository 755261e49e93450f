/*
 * Builds the AI build settings form and keeps it in step with a setup map that the page owns. Each
 * text edit writes into the local copy `m_setup`, refreshes the 重置 buttons and reports the key and
 * value through `changed`. showSetup replaces that copy and pushes it into every field, the
 * language dropdown and the ring-link pair. The style, colour and layout fields have built-in
 * defaults, and each one's reset button shows only while its setup value differs from that
 * default. The other buttons only forward presses to their actions.
 */
#include "site_packs/ai_build_form.h"

#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "site_packs/ai_build_setup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A text set by the page starts at its first line (a long list would otherwise show its end).
void showFromTop(TextInputField *field, const QString &text)
{
  field->setText(text);
  // Only a multi-line editor has its cursor moved; any other editor just takes the text.
  if (auto *edit = qobject_cast<QPlainTextEdit *>(field->editor()))
    edit->moveCursor(QTextCursor::Start);
}

const QString linesHint = QStringLiteral("一行一个\n多行支持随机选择。");

QPushButton *pressButton(QPushButton *button, std::function<void()> onPressed)
{
  button->setCursor(Qt::PointingHandCursor);
  // The handler lives as long as the button, and an empty action turns a press into nothing.
  QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  return button;
}

// The owner's value shown even when the user's own tap changed the box since (a radio pair).
void showValue(LabeledCheckbox *box, bool value)
{
  // Flipping to the opposite value first means the final call never repeats the box's current
  // state.
  box->setValue(!value);
  box->setValue(value);
}

QWidget *divider()
{
  auto *line = new QWidget;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(colorCss(Colors::divider)));
  return line;
}

} // namespace

AiBuildForm::AiBuildForm(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
  setObjectName(QStringLiteral("aiBuildForm"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto *top = new QHBoxLayout;
  m_models = pressButton(new QPushButton, m_actions.pickModels);
  m_models->setObjectName(QStringLiteral("modelButton"));
  m_models->setFont(textFont(14));
  m_models->setMinimumHeight(36);
  m_models->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1;"
                                         " border-radius: 4px; padding: 0 14px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(Colors::accent.name(), colorCss(QColor(83, 109, 254, 20))));
  top->addWidget(m_models, 1);
  top->addSpacing(12);
  m_history = iconLabelLink(
      Icon{Icons::history, 16, {}}, [this] { m_actions.pickHistory(); }, QStringLiteral("历史指令"), {}, 3, true);
  m_history->setObjectName(QStringLiteral("historyLink"));
  top->addWidget(m_history);
  column->addLayout(top);

  m_language = new DropdownSelect(QStringLiteral("请指定语种"), {}, Json::array());
  m_language->setObjectName(QStringLiteral("languageSelect"));
  m_language->setOnChanged([this](const QString &id) {
    // Ids are matched against the last list from setLanguages, and the whole language object is
    // reported under "lang". An id that is not in the list reports nothing.
    for (const Json &language : m_languages)
      if (jsonText(jsonAt(language, "id")) == id)
        m_actions.changed("lang", language);
  });
  column->addWidget(m_language);

  addText("script_title", QStringLiteral("输入生成网站标题的指令，可以是产品名称、主营项目等"), 3);
  // addText only creates the field; this one is placed here by hand, while the grid fields are
  // wrapped by linesField.
  column->addWidget(m_fields.value(QStringLiteral("script_title")));
  m_titles = pressButton(filledButton({}, Colors::accent), m_actions.generateTitles);
  m_titles->setObjectName(QStringLiteral("titleButton"));
  column->addWidget(m_titles);

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->addWidget(linesField("style", QStringLiteral("风格"), defaultAiStyles()), 0, 0);
  grid->addWidget(linesField("color", QStringLiteral("色系"), defaultAiColors()), 0, 1);
  grid->addWidget(linesField("layout", QStringLiteral("布局"), defaultAiLayouts()), 1, 0);
  // With no defaults, the 其它 field gets no reset button and gets the optional-instructions hint
  // instead.
  grid->addWidget(linesField("script", QStringLiteral("其它"), {}), 1, 1);
  column->addLayout(grid);

  auto *ring = new QHBoxLayout;
  ring->setSpacing(14);
  ring->addWidget(plainText(QStringLiteral("轮链"), Colors::black87, 14));
  m_linkOn = new LabeledCheckbox(false, 18, plainText(QStringLiteral("开启"), Colors::black87, 14));
  m_linkOff = new LabeledCheckbox(true, 18, plainText(QStringLiteral("关闭"), Colors::black87, 14));
  // The check state passed in is ignored: a tap on 开启 always reports true and a tap on 关闭 always
  // reports false.
  m_linkOn->setOnChanged([this](bool) { m_actions.changed("link", true); });
  m_linkOff->setOnChanged([this](bool) { m_actions.changed("link", false); });
  m_linkOn->setToolTip(QStringLiteral("每个网站底部链接到上一个网站"));
  ring->addWidget(m_linkOn);
  ring->addWidget(m_linkOff);
  ring->addStretch(1);
  column->addLayout(ring);

  m_build = pressButton(filledButton(QStringLiteral("生成网站代码"), Colors::accent), m_actions.generateSites);
  m_build->setObjectName(QStringLiteral("buildButton"));
  column->addWidget(m_build);
  column->addSpacing(4);
  column->addWidget(divider());
  m_install = actionButton(QStringLiteral("安装"), m_actions.install);
  m_install->setObjectName(QStringLiteral("installButton"));
  column->addWidget(m_install);
  column->addStretch(1);
  // The title button reads with a count of 0 until the page sets the row count.
  setRowCount(0);
}

TextInputField *AiBuildForm::addText(const char *key, const QString &hint, int lines)
{
  auto *field = new TextInputField(hint);
  field->setObjectName(QLatin1String(key));
  field->setMaxLines(lines);
  field->setFontSize(13);
  field->setContentPadding(QMargins(10, 8, 10, 8));
  // The lambda and the hash keep the `key` pointer itself, so it has to stay valid as long as the
  // field does; every caller here passes a string literal.
  const std::string name = key;
  const bool lineOptions = name == "style" || name == "color" || name == "layout";
  field->setOnChanged([this, key, lineOptions](const QString &text) {
    // The style, colour and layout fields store their text after normalisedLines; the others store
    // it exactly as typed.
    const QString value = lineOptions ? normalisedLines(text) : text;
    // The copy is updated before updateResets, so the button compares against the new text.
    m_setup[key] = toStd(value);
    updateResets();
    m_actions.changed(key, toStd(value));
  });
  m_fields.insert(QLatin1String(key), field);
  return field;
}

QWidget *AiBuildForm::linesField(const char *key, const QString &label, const QStringList &defaults)
{
  auto *holder = new QWidget;
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto *head = new QHBoxLayout;
  head->addWidget(plainText(label, Colors::black87, 14));
  head->addStretch(1);
  if (!defaults.isEmpty()) {
    // The joined defaults serve both as the reset value and as the reference that updateResets
    // compares against.
    const QString joined = defaults.join(u'\n');
    m_defaults.insert(QLatin1String(key), joined);
    QPushButton *reset = flatTextButton(QStringLiteral("重置"), [this, key, joined] {
      if (TextInputField *field = m_fields.value(QLatin1String(key)))
        showFromTop(field, joined);
      m_setup[key] = toStd(joined);
      updateResets();
      m_actions.changed(key, toStd(joined));
    });
    reset->setObjectName(QStringLiteral("reset_") + QLatin1String(key));
    reset->setToolTip(QStringLiteral("恢复内置的") + label);
    // Compact, and as tall as its text: the label row keeps its height.
    reset->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 1px 6px; }"
                       "QPushButton:hover { background: rgba(0,0,0,0.05); }")
            .arg(colorCss(Colors::accent)));
    m_resets.insert(QLatin1String(key), reset);
    head->addWidget(reset);
  }
  column->addLayout(head);
  column->addWidget(addText(key, defaults.isEmpty() ? QStringLiteral("其它补充指令，可留空") : linesHint, 4));
  return holder;
}

void AiBuildForm::updateResets()
{
  for (auto it = m_resets.cbegin(); it != m_resets.cend(); ++it)
    it.value()->setVisible(jsonText(jsonAt(m_setup, toStd(it.key()).c_str())) != m_defaults.value(it.key()));
}

void AiBuildForm::showSetup(const Json &setup)
{
  m_setup = setup;
  // Anything other than an array under `ai_ids` counts as no models chosen.
  const qsizetype models = jsonAt(setup, "ai_ids").is_array() ? qsizetype(jsonAt(setup, "ai_ids").size()) : 0;
  m_models->setText(models == 0 ? QStringLiteral("点击选择AI模型")
                                : QStringLiteral("已选择") + QString::number(models) + QStringLiteral("个模型"));
  for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
    const QString text = jsonText(jsonAt(setup, toStd(it.key()).c_str()));
    // Fields whose text is unchanged are left alone, so a field being typed in keeps its cursor.
    if (it.value()->text() != text)
      showFromTop(it.value(), text);
  }
  // setLanguages reapplies this id once the list arrives, so the order of the two calls does not
  // matter.
  m_language->setSelectedId(jsonText(jsonAt(jsonAt(setup, "lang"), "id")));
  const bool link = jsonBool(jsonAt(setup, "link"));
  showValue(m_linkOn, link);
  showValue(m_linkOff, !link);
  updateResets();
}

void AiBuildForm::setLanguages(const Json &languages)
{
  // A non-array list becomes an empty one, so the dropdown and the change handler only ever
  // iterate an array.
  m_languages = languages.is_array() ? languages : Json::array();
  m_language->setItems(m_languages);
  m_language->setSelectedId(jsonText(jsonAt(jsonAt(m_setup, "lang"), "id")));
}

void AiBuildForm::setRowCount(int rows)
{
  // With 3 rows the button reads 生成3个网站标题.
  m_titles->setText(QStringLiteral("生成") + QString::number(rows) + QStringLiteral("个网站标题"));
}

void AiBuildForm::setBuilding(bool building)
{
  m_build->setText(building ? QStringLiteral("停止生成网站") : QStringLiteral("生成网站代码"));
}

} // namespace tarvik
