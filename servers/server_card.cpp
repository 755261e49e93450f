/*
 * Builds one server card: a tick box and display name, a row of four icon buttons and the live
 * status view, wrapped in a clickable SelectableCard of fixed height. Every user action becomes a
 * signal carrying the server id read at construction. setRecord and setTicked update the existing
 * widgets rather than rebuilding them. listScrollSwitch gives a live status view a guarded way to
 * switch its grid's wheel scrolling.
 */
#include "servers/server_card.h"

#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "servers/live_status_view.h"
#include "servers/server_live_status.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

// m_id comes from this first record; setRecord does not change it, so every signal keeps carrying
// this id.
ServerCard::ServerCard(const Json &record, bool ticked, std::function<void(bool)> setListScrollable, QWidget *parent)
    : QWidget(parent), m_id(jsonInt(jsonAt(record, "id"))), m_record(record)
{
  auto *content = new QWidget;
  QVBoxLayout *column = columnOf(content, 6);

  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  m_checkbox = new LabeledCheckbox(ticked, 18);
  m_checkbox->setOnChanged([this](bool value) { emit tickChanged(m_id, value); });
  m_title = titleText(serverDisplayName(record));
  titleRow->addWidget(m_checkbox);
  titleRow->addWidget(m_title, 1);
  column->addLayout(titleRow);

  auto *actions = new QHBoxLayout;
  actions->setSpacing(10);
  // Each button's lambda captures this and the signal's member pointer and emits that signal with
  // m_id; the by-reference capture of actions is used only while the constructor runs.
  const auto action = [&](uint icon, const QString &tooltip, QColor color, void (ServerCard::*signal)(qint64)) {
    QToolButton *button = iconButton(
        Icon{icon, 20, color}, [this, signal] { emit(this->*signal)(m_id); }, 20, tooltip);
    actions->addWidget(button);
  };
  action(Icons::panel, QStringLiteral("访问宝塔面板"), Colors::accent, &ServerCard::panelRequested);
  action(Icons::shield, QStringLiteral("一键防爆破"), Colors::accent, &ServerCard::bruteForceRequested);
  action(Icons::edit, QStringLiteral("编辑"), Colors::accent, &ServerCard::editRequested);
  action(Icons::trash, QStringLiteral("删除"), Colors::redAccent, &ServerCard::deleteRequested);
  actions->addStretch();
  column->addLayout(actions);

  m_liveStatus = new ServerLiveStatus(record, std::move(setListScrollable));
  column->addWidget(m_liveStatus, 1);

  auto *card = new SelectableCard(content, 0.5, false, QMargins(14, 10, 14, 10), this);
  card->setCursor(Qt::PointingHandCursor);
  // A click on the card itself emits openSitesRequested with the server id.
  connect(card, &SelectableCard::clicked, this, [this] { emit openSitesRequested(m_id); });
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  // The fixed height is what ServerCardList uses to place cards row by row.
  setFixedHeight(Height);
}

void ServerCard::setRecord(const Json &record)
{
  m_record = record;
  m_title->setText(serverDisplayName(record));
  m_liveStatus->setRecord(record);
}

void ServerCard::setTicked(bool ticked)
{
  m_checkbox->setValue(ticked);
}

// Derived from m_record on each call, so it follows setRecord.
QString ServerCard::title() const
{
  return serverDisplayName(m_record);
}

std::function<void(bool)> listScrollSwitch(CardGridView *grid)
{
  // The QPointer turns null once the grid is destroyed, so a call after that does nothing.
  return [grid = QPointer<CardGridView>(grid)](bool scrollable) {
    if (grid)
      grid->setScrollable(scrollable);
  };
}

} // namespace tarvik
