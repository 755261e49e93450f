/*
 * Builds one account card: a grid of the account's title and one-line texts inside a
 * SelectableCard, with add and settings buttons when the account is filled. An unfilled account
 * instead hides its texts under a dark veil whose tap hands the account to the setUp action. Every
 * action receives the account copy the card keeps, and resizeEvent sizes the card and the veil by
 * hand. titleLine and lines read back the shown texts.
 */
#include "ai_writing/api_account_card.h"

#include "ai_writing/account_display.h"
#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Near-opaque black (alpha 215 of 255), so the hidden card barely shows under the offer text.
const QColor kVeilColor = QColor(0, 0, 0, 215);

QString shownText(const TextLabel *label)
{
  // Drops zero-width spaces, so callers get only the visible characters.
  return label->text().remove(QChar(0x200B));
}
} // namespace

ApiAccountCard::ApiAccountCard(const Json &account, Actions actions, QWidget *parent)
    : QWidget(parent), m_account(account)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(14, 10, 10, 10);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  m_title = titleText(accountCardTitle(account));
  m_title->setObjectName(QStringLiteral("accountTitle"));
  grid->addWidget(m_title, 0, 0, 1, 2);
  const QStringList lines = accountCardLines(account);
  for (int i = 0; i < lines.size(); ++i) {
    TextLabel *label = bodyText(lines[i], {.color = {}, .maxLines = 1, .onTap = {}});
    m_lines << label;
    // The last line leaves the corner to the buttons.
    grid->addWidget(label, i + 1, 0, 1, i + 1 < lines.size() ? 2 : 1);
  }
  // The buttons share the last line's row, since the title holds row 0 and each line takes the
  // next row.
  const int lastRow = int(lines.size());
  grid->setColumnStretch(0, 1);

  const bool filled = isAccountFilled(account);
  if (filled) {
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // Only key-kind accounts get the add button, labelled with the account's name.
    if (accountCardKind(account) == AccountCardKind::Key) {
      m_add = cardButton(Icons::add, QStringLiteral("新增") + jsonText(jsonAt(account, "name")),
                         [this, add = actions.add] { add(m_account); });
      m_add->setObjectName(QStringLiteral("addAccount"));
      buttons->addWidget(m_add);
    }
    m_edit = cardButton(Icons::edit, QStringLiteral("设置"), [this, edit = actions.edit] { edit(m_account); });
    m_edit->setObjectName(QStringLiteral("editAccount"));
    buttons->addWidget(m_edit);
    grid->addLayout(buttons, lastRow, 1, Qt::AlignRight | Qt::AlignBottom);
  }

  // The grid widget goes inside the selectable card, which no layout holds; resizeEvent sets its
  // geometry.
  m_card = new SelectableCard(inner, 0.5, false, {}, this);

  if (!filled) {
    // The veil's "点击设置…" stands alone: the card's title and its empty lines would show through
    // the veil beside it (the title, left alone in the card, sits at the height of the offer).
    m_title->setVisible(false);
    for (TextLabel *line : m_lines)
      line->setVisible(false);
    // The veil is a child of this widget, not of the card, so it can be raised above it.
    m_veil = new TapArea(this);
    m_veil->setObjectName(QStringLiteral("accountVeil"));
    m_veil->setTransparentHighlight(true);
    m_veil->setBackground(kVeilColor, 4);
    m_veil->setCursor(Qt::PointingHandCursor);
    auto *veilLayout = new QVBoxLayout(m_veil);
    veilLayout->addWidget(plainText(QStringLiteral("点击设置") + jsonText(jsonAt(account, "name")), Qt::white, 14), 0,
                          Qt::AlignCenter);
    connect(m_veil, &TapArea::clicked, this, [this, setUp = actions.setUp] { setUp(m_account); });
  }
}

QToolButton *ApiAccountCard::cardButton(uint icon, const QString &tooltip, std::function<void()> onPressed)
{
  QToolButton *button = iconButton(Icon{icon, 14, Qt::white}, std::move(onPressed), 14, tooltip);
  button->setFixedSize(24, 24);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; color: white; border-radius: 12px; border: none; }"
                     "QToolButton:hover { background: %2; }")
          .arg(colorCss(Colors::black87), colorCss(Colors::primary)));
  return button;
}

void ApiAccountCard::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  // No layout holds the card, so it is sized by hand on each resize.
  m_card->setGeometry(rect());
  if (m_veil) {
    // Over the card's face, inside its outline.
    m_veil->setGeometry(rect().adjusted(0, 0, 0, -1));
    // The veil is raised each time so it stays above the card.
    m_veil->raise();
  }
}

QString ApiAccountCard::titleLine() const
{
  return shownText(m_title);
}

QStringList ApiAccountCard::lines() const
{
  QStringList texts;
  for (const TextLabel *label : m_lines)
    texts << shownText(label);
  return texts;
}

} // namespace tarvik
