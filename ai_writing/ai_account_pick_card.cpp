/*
 * Builds one picker card: a header with a checkbox, the display name and two boxed buttons, then
 * masked key and model lines, all wrapped in a SelectableCard. Every callback passes the stored
 * m_account, which the card keeps as it was built. When the record has no API_KEY, a dark veil
 * covers the card and sends clicks to the edit action. resizeEvent keeps the card and the veil
 * sized to the widget, with the veil on top.
 */
#include "ai_writing/ai_account_pick_card.h"

#include "ai_writing/account_display.h"
#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kIconSize = 14;
const QColor kPickVeilColor = QColor(0, 0, 0, 200);
const QColor kBoxColor = QColor::fromRgba(0xFF616161);

QString pickApiText(const Json &account, const char *key)
{
  return jsonText(jsonAt(jsonAt(account, "api"), key));
}

} // namespace

QToolButton *boxedIconButton(uint icon, const QString &tooltip, std::function<void()> onPressed)
{
  // The button's size argument equals the icon size, and the fixed size then adds 4 px. A 14 px
  // icon therefore sits on an 18 px square.
  QToolButton *button = iconButton(Icon{icon, kIconSize, Qt::white}, std::move(onPressed), kIconSize, tooltip);
  button->setFixedSize(kIconSize + 4, kIconSize + 4);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 5px; border: none; }"
                                       "QToolButton:hover { background: %2; }")
                            .arg(colorCss(kBoxColor), colorCss(Colors::primary)));
  return button;
}

AiAccountPickCard::AiAccountPickCard(const Json &account, bool ticked, Actions actions, QWidget *parent)
    : QWidget(parent), m_account(account)
{
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(12, 10, 10, 10);
  column->setSpacing(6);

  auto *top = new QHBoxLayout;
  top->setSpacing(6);
  m_box = new LabeledCheckbox(ticked, 18);
  // Empty actions are allowed: each callback checks its std::function before calling it.
  m_box->setOnChanged([this, tick = actions.tick](bool value) {
    if (tick)
      tick(m_account, value);
  });
  top->addWidget(m_box);
  TextLabel *title = titleText(accountDisplayName(account));
  title->setObjectName(QStringLiteral("accountTitle"));
  top->addWidget(title, 1);
  const QString name = jsonText(jsonAt(account, "name"));
  // The add tooltip names the provider by its plain "name", without the alias.
  m_add = boxedIconButton(Icons::add, QStringLiteral("新增") + name, [this, add = actions.add] {
    if (add)
      add(m_account);
  });
  m_edit = boxedIconButton(Icons::settings, QStringLiteral("设置"), [this, edit = actions.edit] {
    if (edit)
      edit(m_account);
  });
  top->addWidget(m_add);
  top->addWidget(m_edit);
  column->addLayout(top);

  m_key = bodyText(QStringLiteral("API_KEY: ") + maskSecret(pickApiText(account, "API_KEY")),
                   {.color = {}, .maxLines = 1, .onTap = {}});
  column->addWidget(m_key);
  column->addWidget(
      bodyText(QStringLiteral("MODEL: ") + pickApiText(account, "MODEL"), {.color = {}, .maxLines = 1, .onTap = {}}));
  column->addStretch(1);
  // The card is positioned by hand rather than by a layout, so resizeEvent must set its geometry.
  m_card = new SelectableCard(inner, 0.5, false, {}, this);

  // Only an empty API_KEY gets a veil. Otherwise m_veil stays null, which resizeEvent checks
  // before using it.
  if (pickApiText(account, "API_KEY").isEmpty()) {
    m_veil = new TapArea(this);
    m_veil->setObjectName(QStringLiteral("accountVeil"));
    m_veil->setTransparentHighlight(true);
    m_veil->setBackground(kPickVeilColor, 4);
    auto *veilLayout = new QVBoxLayout(m_veil);
    // The veil's prompt names the provider as well.
    veilLayout->addWidget(plainText(QStringLiteral("点击设置") + name, Qt::white, 14), 0, Qt::AlignCenter);
    connect(m_veil, &TapArea::clicked, this, [this, edit = actions.edit] {
      if (edit)
        edit(m_account);
    });
  }
}

void AiAccountPickCard::setTicked(bool ticked)
{
  m_box->setValue(ticked);
}

QString AiAccountPickCard::keyLine() const
{
  // Zero-width spaces (U+200B) in the label text are removed, so the line compares as the plain
  // visible text.
  return m_key->text().remove(QChar(0x200B));
}

void AiAccountPickCard::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_card->setGeometry(rect());
  if (m_veil) {
    // The veil stops 1 px short of the bottom edge. raise keeps it above the card after every
    // resize.
    m_veil->setGeometry(rect().adjusted(0, 0, 0, -1));
    m_veil->raise();
  }
}

} // namespace tarvik
