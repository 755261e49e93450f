/*
 * Shows one website of the list as a fixed-height row: a selectable card with a tick box, the site
 * picture and three lines of text ending in an action bar, plus a message layer and a task layer
 * drawn over the card and a cluster of round buttons in the top-right corner. Every clickable
 * control is stored in m_controls under its Action and reports through request(), which emits
 * actionRequested with the row's current id. setRecord fills the texts and, from the record's
 * status, msg and tip, picks which of bar, layers and corner buttons show, then placeOverlays
 * positions the floating parts; a resize places them again. The shows and isControlShown queries
 * answer from visibility relative to the row.
 */
#include "websites/site_row.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/site_picture.h"
#include "core/controls/tap_area.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "websites/site_urls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// 22-pixel corner buttons with half that as radius, so they are drawn as circles.
constexpr int kCornerSide = 22;
constexpr int kTickColumn = 50;                         // the message layer leaves the tick box free
constexpr int kTextColumn = 134;                        // where the row's texts start: a layer's text starts there too
const QColor kLayer = QColor::fromRgba(0x8A000000);     // black at 54 %
const QColor kLayerSite = QColor::fromRgba(0xC8FFFFFF); // the website's line on a layer
const QColor kSslOff = Colors::grey;
const QColor kSslPending = QColor::fromRgba(0xFFF44336);
const QColor kTextGrey = QColor::fromRgba(0xFF757575);

// The object-name selector keeps the translucent background on the box itself instead of every
// label inside it, and WA_StyledBackground is set so a plain QWidget paints that stylesheet
// background.
QWidget *layerBox(QWidget *parent)
{
  auto *box = new QWidget(parent);
  box->setObjectName(QStringLiteral("siteRowLayer"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#siteRowLayer { background: %1; border-radius: 4px; }").arg(colorCss(kLayer)));
  box->hide();
  return box;
}

} // namespace

SiteRow::SiteRow(QWidget *parent) : QWidget(parent)
{
  auto *content = new QWidget;
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  m_checkbox = new LabeledCheckbox(false, 18);
  // The id is read when the box changes, so a row filled with a new record reports that record's
  // id.
  m_checkbox->setOnChanged([this](bool ticked) { emit tickToggled(m_id, ticked); });
  row->addWidget(m_checkbox, 0, Qt::AlignVCenter);
  m_picture = new SitePicture;
  row->addWidget(m_picture, 0, Qt::AlignVCenter);
  m_texts = buildTexts();
  row->addWidget(m_texts, 1);

  // The card holds the layout; the layers and the corner are children of the row outside any
  // layout, so they float over the card and are placed only by placeOverlays.
  m_card = new SelectableCard(content, 0.5, false, QMargins(), this);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_card);

  m_messageLayer = buildMessageLayer();
  m_taskLayer = buildTaskLayer();
  m_corner = new QWidget(this);
  auto *corner = new QHBoxLayout(m_corner);
  corner->setContentsMargins(0, 0, 0, 0);
  corner->setSpacing(6);
  // All three corner buttons are built here; setRecord decides which of them show.
  corner->addWidget(cornerButton(Action::PanelCheck, Icons::panel, Colors::accent, QStringLiteral("打开宝塔面板")));
  corner->addWidget(cornerButton(Action::ClearTip, Icons::close, Colors::grey, QStringLiteral("清除消息")));
  corner->addWidget(cornerButton(Action::StopTask, Icons::close, Colors::grey, QStringLiteral("停止任务")));
  setFixedHeight(kHeight);
}

QWidget *SiteRow::buildTexts()
{
  auto *texts = new QWidget;
  QSizePolicy policy = texts->sizePolicy();
  // Hidden under a layer, the texts still hold their space, so the picture does not move and the
  // row does not reflow.
  policy.setRetainSizeWhenHidden(true);
  texts->setSizePolicy(policy);
  auto *column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  auto *titleLine = new QHBoxLayout;
  titleLine->setSpacing(4);
  m_title = titleText(QString());
  titleLine->addWidget(m_title, 1);
  QToolButton *detail = iconButton(
      Icon{Icons::detail, 14, Colors::grey}, [this] { request(Action::Detail); }, 18, QStringLiteral("网站详情"));
  // The detail button is registered like every other control, so isControlShown can find it by its
  // action.
  m_controls.insert(int(Action::Detail), detail);
  titleLine->addWidget(detail);
  titleLine->addStretch(0);
  column->addLayout(titleLine);

  auto *second = new QHBoxLayout;
  second->setSpacing(14);
  // The group name and its pen icon form one tap target that requests a group change.
  auto *group = new TapArea;
  group->setToolTip(QStringLiteral("修改分组"));
  auto *groupRow = new QHBoxLayout(group);
  groupRow->setContentsMargins(0, 0, 0, 0);
  groupRow->setSpacing(2);
  m_groupName = plainText(QString(), Colors::accent, 12);
  groupRow->addWidget(m_groupName);
  groupRow->addWidget(iconLabel(Icon{Icons::edit, 12, Colors::accent}));
  connect(group, &TapArea::clicked, this, [this] { request(Action::ChangeGroup); });
  m_controls.insert(int(Action::ChangeGroup), group);
  second->addWidget(group);
  m_server = plainText(QString(), kTextGrey, 12);
  second->addWidget(m_server);
  second->addStretch(1);
  column->addLayout(second);

  // The action bar shares only the domains' line, so the title and the lines above it take the
  // row's whole width.
  auto *last = new QHBoxLayout;
  last->setSpacing(12);
  // Domains wrap to two lines at most, while the action bar sits at the bottom of the same line.
  m_domains = smallText(QString(), {.color = kTextGrey, .maxLines = 2, .onTap = {}});
  last->addWidget(m_domains, 1, Qt::AlignTop);
  last->addWidget(buildActionBar(), 0, Qt::AlignBottom);
  column->addLayout(last, 1);
  return texts;
}

// Every entry is stored in m_controls under its action; for the SSL entry the icon and label are
// also kept so setSslLook can recolour them later.
QWidget *SiteRow::barEntry(Action action, uint icon, const QString &label, const QString &tooltip)
{
  auto *entry = new TapArea;
  entry->setToolTip(tooltip);
  auto *layout = new QHBoxLayout(entry);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  QWidget *glyph = iconLabel(Icon{icon, 14, Colors::accent});
  TextLabel *text = plainText(label, Colors::accent, 12);
  layout->addWidget(glyph);
  layout->addWidget(text);
  if (action == Action::Ssl) {
    m_sslIcon = glyph;
    m_sslLabel = text;
  }
  connect(entry, &TapArea::clicked, this, [this, action] { request(action); });
  m_controls.insert(int(action), entry);
  return entry;
}

QWidget *SiteRow::buildActionBar()
{
  m_actionBar = new QWidget;
  auto *bar = new QHBoxLayout(m_actionBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(2);
  bar->addWidget(barEntry(Action::Home, Icons::home, QStringLiteral("首页"), QStringLiteral("打开首页")));
  bar->addWidget(barEntry(Action::AdminAccount, Icons::settings, QStringLiteral("后台"), QStringLiteral("管理后台")));
  bar->addWidget(barEntry(Action::Ssl, Icons::lock, QStringLiteral("SSL"), QStringLiteral("开启HTTPS")));
  bar->addWidget(barEntry(Action::SitePack, Icons::pack, QStringLiteral("站包"), QStringLiteral("生成站包")));
  bar->addWidget(barEntry(Action::Panel, Icons::panel, QStringLiteral("面板"), QStringLiteral("访问宝塔面板")));
  bar->addWidget(barEntry(Action::Edit, Icons::edit, QStringLiteral("编辑"), QStringLiteral("修改网站基本信息")));
  return m_actionBar;
}

QWidget *SiteRow::buildMessageLayer()
{
  QWidget *layer = layerBox(this);
  auto *column = new QVBoxLayout(layer);
  // The layer starts at the tick column (50), so a left margin of 134 minus 50, that is 84 pixels,
  // puts its text under the row's texts.
  column->setContentsMargins(kTextColumn - kTickColumn, 8, 90, 8);
  column->setSpacing(4);
  column->addWidget(plainText(QStringLiteral("消息提示"), Qt::white, 12));
  // Rows under a layer still say which website they are.
  m_tipSite = plainText(QString(), kLayerSite, 12);
  m_tipSite->setMaxLines(1);
  m_tipSite->setObjectName(QStringLiteral("layerSite"));
  column->addWidget(m_tipSite);
  m_tip = selectableText(QString(), Qt::white, 3);
  column->addWidget(m_tip);
  column->addStretch(1);
  return layer;
}

QWidget *SiteRow::buildTaskLayer()
{
  QWidget *layer = layerBox(this);
  auto *row = new QHBoxLayout(layer);
  // The task layer spans the whole row, so its left margin is the text column itself; three
  // 22-pixel corner buttons with two 6-pixel gaps and the 8-pixel inset take 86 pixels, inside the
  // 90-pixel right margin.
  row->setContentsMargins(kTextColumn, 8, 90, 8);
  row->setSpacing(14);
  row->addWidget(new TaskSpinner(28), 0, Qt::AlignVCenter);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  // Rows under a layer still say which website they are.
  m_taskSite = plainText(QString(), kLayerSite, 12);
  m_taskSite->setMaxLines(1);
  m_taskSite->setObjectName(QStringLiteral("layerSite"));
  texts->addWidget(m_taskSite);
  m_taskMessage = plainText(QString(), Qt::white, 13);
  m_taskMessage->setMaxLines(3);
  texts->addWidget(m_taskMessage);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  return layer;
}

QToolButton *SiteRow::cornerButton(Action action, uint icon, const QColor &background, const QString &tooltip)
{
  auto *button = new QToolButton;
  button->setFixedSize(kCornerSide, kCornerSide);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(iconFont(14));
  button->setText(iconGlyph(icon));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  // The hover colour is the button's own background darkened to 115.
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; color: white; border: none; border-radius: %2px; }"
                     "QToolButton:hover { background: %3; }")
          .arg(colorCss(background))
          .arg(kCornerSide / 2)
          .arg(colorCss(background.darker(115))));
  connect(button, &QToolButton::clicked, this, [this, action] { request(action); });
  m_controls.insert(int(action), button);
  return button;
}

// Every control funnels through here, so the emitted id is whichever record the row shows at the
// time of the click.
void SiteRow::request(Action action)
{
  emit actionRequested(m_id, action);
}

void SiteRow::setSslLook(bool ssl, qint64 sslAuto)
{
  // SSL on gives the accent colour; off with a non-zero ssl_auto gives red; off with ssl_auto zero
  // gives grey.
  const QColor color = ssl ? Colors::accent : (sslAuto != 0 ? kSslPending : kSslOff);
  m_sslLabel->setColor(color);
  m_sslIcon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(color)));
  m_controls.value(int(Action::Ssl))->setToolTip(ssl ? QStringLiteral("关闭HTTPS") : QStringLiteral("开启HTTPS"));
}

void SiteRow::setRecord(const Json &record, const QString &groupName, bool ticked)
{
  m_id = jsonInt(jsonAt(record, "id"));
  // value(2) returns an empty string when fewer than three urls are built, which hides the admin
  // entry below.
  const QStringList urls = buildSiteUrls(record);
  m_title->setText(siteTitleLine(record));
  m_groupName->setText(groupName);
  m_server->setText(QStringLiteral("服务器: ") + jsonText(jsonAt(record, "host_name")));
  QStringList domains;
  for (const Json &domain : jsonAt(record, "domain"))
    domains << jsonText(domain);
  // Domains are joined by spaces in the row and by line breaks in the tooltip.
  m_domains->setText(QStringLiteral("域名: ") + domains.join(QLatin1Char(' ')));
  m_domains->setToolTip(domains.join(QLatin1Char('\n')));
  // Both layers show the same site line: the title, two spaces, then the domains.
  const QString site = m_title->text() + QStringLiteral("  ") + domains.join(QLatin1Char(' '));
  m_taskSite->setText(site);
  m_tipSite->setText(site);
  m_picture->setSources(jsonText(jsonAt(record, "image")), appLogoUrl(jsonText(jsonAt(record, "app_base"))));
  m_checkbox->setValue(ticked);

  const QString msg = jsonText(jsonAt(record, "msg"));
  const QString tip = jsonText(jsonAt(record, "tip"));
  // Present for an installed website without a message; a running task's layer hides it.
  m_actionBar->setVisible(jsonInt(jsonAt(record, "status")) > 0 && tip.isEmpty() && msg.isEmpty());
  m_controls.value(int(Action::AdminAccount))->setVisible(!urls.value(2).isEmpty());
  setSslLook(jsonBool(jsonAt(record, "ssl")), jsonInt(jsonAt(record, "ssl_auto")));

  m_tip->setText(tip);
  // Cases: tip alone shows the message layer with clear and panel buttons; msg alone shows the
  // task layer with stop and panel; both show only the task layer, since a running task hides the
  // message layer, with stop, clear and panel all shown.
  m_messageLayer->setVisible(!tip.isEmpty() && msg.isEmpty());
  m_taskMessage->setText(msg);
  m_taskLayer->setVisible(!msg.isEmpty());
  // Under a layer only the picture shows through: the layer's own text stays readable.
  m_texts->setVisible(msg.isEmpty() && tip.isEmpty());
  // Stop and clear stand side by side when a task runs over a message, so both stay reachable.
  m_controls.value(int(Action::StopTask))->setVisible(!msg.isEmpty());
  m_controls.value(int(Action::ClearTip))->setVisible(!tip.isEmpty());
  m_controls.value(int(Action::PanelCheck))->setVisible(!msg.isEmpty() || !tip.isEmpty());
  m_corner->setVisible(!msg.isEmpty() || !tip.isEmpty());
  // Run after the visibility changes, so the corner is sized to the buttons now shown.
  placeOverlays();
}

void SiteRow::setTicked(bool ticked)
{
  m_checkbox->setValue(ticked);
}

void SiteRow::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  placeOverlays();
}

void SiteRow::placeOverlays()
{
  // The message layer leaves the tick column uncovered; the task layer covers the whole row, tick
  // box included.
  m_messageLayer->setGeometry(QRect(kTickColumn, 0, width() - kTickColumn, height()));
  m_taskLayer->setGeometry(rect());
  m_corner->adjustSize();
  // After adjustSize the corner's width fits its visible buttons, and it sits 8 pixels in from the
  // top-right.
  m_corner->move(width() - m_corner->width() - 8, 8);
  // Raised in this order the corner ends up on top of both layers, and the task layer above the
  // message layer.
  m_messageLayer->raise();
  m_taskLayer->raise();
  m_corner->raise();
}

bool SiteRow::showsActionBar() const
{
  // isVisibleTo(this) answers from the row's own settings, even while the row itself is not on
  // screen.
  return m_actionBar->isVisibleTo(this);
}

bool SiteRow::showsMessageLayer() const
{
  return m_messageLayer->isVisibleTo(this);
}

bool SiteRow::showsTaskLayer() const
{
  return m_taskLayer->isVisibleTo(this);
}

bool SiteRow::isControlShown(Action action) const
{
  QWidget *control = actionControl(action);
  // An action with no control, or whose control is hidden, counts as not shown.
  if (!control || !control->isVisibleTo(this))
    return false;
  // An action-bar entry shows only with its bar; a layer covers everything but the corner buttons.
  if (m_actionBar->isAncestorOf(control) && !showsActionBar())
    return false;
  // Corner buttons stay reachable over a layer; everything else is shown only when no layer covers
  // the row.
  return m_corner->isAncestorOf(control) || !(showsTaskLayer() || showsMessageLayer());
}

QString SiteRow::layerSiteLine() const
{
  // When both could apply the task layer's line wins; with no layer the result is empty.
  return showsTaskLayer() ? m_taskSite->text() : showsMessageLayer() ? m_tipSite->text() : QString();
}

QString SiteRow::titleLine() const
{
  return m_title->text();
}

} // namespace tarvik
