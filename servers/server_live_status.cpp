/*
 * Shows one server's live figures: three gauges and a stacked area holding either four host-info
 * lines or the panel log, with a banner laid over that area while the panel has no bound account.
 * Events from the StatusConnection are folded into m_view by the applyStatus functions, and redraw
 * copies m_view and the record onto the widgets. The connection starts on the first show only, and
 * events that come while hidden update m_view but are drawn on the next show. While the pointer is
 * over the log box the list's scrolling is switched off through the callback; leaving, switching
 * to host info or destroying the widget switches it back on.
 */
#include "servers/server_live_status.h"

#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/status_connection.h"
#include "servers/usage_gauge.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

ServerLiveStatus::ServerLiveStatus(const Json &record, std::function<void(bool)> setListScrollable, QWidget *parent)
    : QWidget(parent), m_record(record), m_setListScrollable(std::move(setListScrollable)),
      m_connection(new StatusConnection(this))
{
  QHBoxLayout *row = rowOf(this, 8);
  m_loadGauge = new UsageGauge(this);
  m_cpuGauge = new UsageGauge(this);
  m_memoryGauge = new UsageGauge(this);
  row->addWidget(m_loadGauge, 1);
  row->addWidget(m_cpuGauge, 1);
  row->addWidget(m_memoryGauge, 1);

  m_infoArea = new QWidget(this);
  auto *infoLayout = new QVBoxLayout(m_infoArea);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  m_infoStack = new QStackedWidget(m_infoArea);
  m_infoStack->addWidget(buildHostInfo());
  m_infoStack->addWidget(buildLogBox());
  infoLayout->addWidget(m_infoStack);
  m_banner = buildBanner();
  row->addWidget(m_infoArea, 3);

  // Messages and errors both go through onEvent, marked by the isError flag.
  connect(m_connection, &StatusConnection::messageReceived, this, [this](const QString &message) {
    onEvent({false, message});
  });
  connect(m_connection, &StatusConnection::errorOccurred, this, [this](const QString &error) {
    onEvent({true, error});
  });
  // An ended connection clears m_streaming and marks the shown figures as dropped; the last event
  // stays kept for setRecord.
  connect(m_connection, &StatusConnection::ended, this, [this] {
    m_streaming = false;
    applyStatusDropped(m_view);
    if (isVisible())
      redraw();
  });
  redraw();
}

ServerLiveStatus::~ServerLiveStatus()
{
  // The list must not stay locked when the card goes while the pointer is over its log.
  if (m_setListScrollable && m_logBox->underMouse())
    m_setListScrollable(true);
}

QWidget *ServerLiveStatus::buildHostInfo()
{
  auto *box = new QWidget(this);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(8, 6, 0, 6);
  column->setSpacing(4);
  const auto line = [&] {
    TextLabel *label = plainText({}, QColor(0x616161), 13);
    label->setMaxLines(1);
    column->addWidget(label);
    return label;
  };
  m_hostLine = line();
  m_cpuLine = line();
  m_memLine = line();
  m_osLine = line();
  column->addStretch();
  return box;
}

QWidget *ServerLiveStatus::buildLogBox()
{
  m_logBox = new QWidget(this);
  m_logBox->setObjectName(QStringLiteral("serverLogBox"));
  m_logBox->setAttribute(Qt::WA_StyledBackground);
  m_logBox->setStyleSheet(QStringLiteral("#serverLogBox { background: #263238; border-radius: 4px; }"));
  QVBoxLayout *column = columnOf(m_logBox, 0);
  m_logTitle = new QLabel(m_logBox);
  m_logTitle->setTextFormat(Qt::PlainText);
  m_logTitle->setCursor(Qt::PointingHandCursor);
  m_logTitle->setToolTip(QStringLiteral("点击复制日志"));
  m_logTitle->setStyleSheet(QStringLiteral("background: #37474F; color: white; padding: 4px 8px;"
                                           "border-top-left-radius: 4px; border-top-right-radius: 4px;"));
  m_logTitle->setFont(textFont(12, QFont::DemiBold));
  m_logText = new QPlainTextEdit(m_logBox);
  m_logText->setReadOnly(true);
  m_logText->setFrameShape(QFrame::NoFrame);
  // With no text interaction, a click on the log does not select text and reaches the event
  // filter, which copies the log.
  m_logText->setTextInteractionFlags(Qt::NoTextInteraction);
  m_logText->viewport()->setCursor(Qt::PointingHandCursor);
  m_logText->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; color: white; padding: 2px 6px; }"));
  m_logText->setFont(textFont(12));
  column->addWidget(m_logTitle);
  column->addWidget(m_logText, 1);
  // The box gets Enter and Leave for the scroll lock, while the title and the text's viewport get
  // the clicks that copy.
  m_logBox->installEventFilter(this);
  m_logTitle->installEventFilter(this);
  m_logText->viewport()->installEventFilter(this);
  return m_logBox;
}

QWidget *ServerLiveStatus::buildBanner()
{
  // The banner is a child of m_infoArea but not in its layout: resizeEvent and showEvent size it
  // to cover the whole area, and redraw raises it above the stack.
  auto *banner = new QWidget(m_infoArea);
  banner->setObjectName(QStringLiteral("panelBanner"));
  banner->setAttribute(Qt::WA_StyledBackground);
  banner->setStyleSheet(QStringLiteral("#panelBanner { background: #262626; border-radius: 4px; }"));
  auto *column = new QVBoxLayout(banner);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(10);
  auto *text = plainText(QStringLiteral("宝塔面板已安装，但是没有绑定账号！"), Qt::white, 13);
  text->setAlignment(Qt::AlignCenter);
  auto *button = new QPushButton(QStringLiteral("马上绑定"), banner);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { background: #536DFE; color: white; border: none;"
                                       "border-radius: 4px; padding: 6px 16px; }"
                                       "QPushButton:hover { background: #3F51B5; }"));
  connect(button, &QPushButton::clicked, this, &ServerLiveStatus::bindPanelAccount);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addWidget(button, 0, Qt::AlignHCenter);
  // Stays hidden until redraw finds the panel unbound.
  banner->hide();
  return banner;
}

void ServerLiveStatus::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_banner->setGeometry(m_infoArea->rect());
}

void ServerLiveStatus::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  m_banner->setGeometry(m_infoArea->rect());
  // Later shows never restart the connection; setRecord hands it a changed record instead.
  if (!m_started) {
    m_started = true;
    m_connection->start(m_record);
  }
  // Events that came while hidden were folded in but not drawn: what shows now is the latest.
  redraw();
}

void ServerLiveStatus::setRecord(const Json &record)
{
  m_record = record;
  m_connection->setRecord(record);
  // The shown state follows from the last event and the record (its panel fields decide the banner).
  if (m_lastEvent && !m_lastEvent->isError)
    applyStatusMessage(m_view, m_lastEvent->text, m_record);
  if (!m_streaming)
    applyStatusDropped(m_view); // figures of a connection that is gone are not current
  redraw();
}

void ServerLiveStatus::onEvent(Event event)
{
  // Any message marks the connection as streaming and any error clears it; the event is kept so
  // setRecord can re-apply it.
  m_streaming = !event.isError;
  if (event.isError)
    applyStatusError(m_view, event.text);
  else
    applyStatusMessage(m_view, event.text, m_record);
  m_lastEvent = std::move(event);
  if (isVisible())
    redraw();
}

void ServerLiveStatus::redraw()
{
  m_loadGauge->setValue(m_view.loadFraction);
  m_loadGauge->setCaption(m_view.loadLabel);
  m_cpuGauge->setValue(m_view.cpuFraction);
  // The CPU caption comes from the record, e.g. cpu 4 gives "4核CPU".
  m_cpuGauge->setCaption(jsonText(jsonAt(m_record, "cpu")) + QStringLiteral("核CPU"));
  m_memoryGauge->setValue(m_view.memoryFraction);
  m_memoryGauge->setCaption(m_view.memoryText);

  m_hostLine->setText(QStringLiteral("主机：") + jsonText(jsonAt(m_record, "name")) + QLatin1Char(':') +
                      jsonText(jsonAt(m_record, "port")));
  m_cpuLine->setText(QStringLiteral("CPU：") + jsonText(jsonAt(m_record, "cpu")));
  m_memLine->setText(QStringLiteral("内存：") + jsonText(jsonAt(m_record, "mem")) + QLatin1Char('G'));
  m_osLine->setText(QStringLiteral("操作系统：") + jsonText(jsonAt(m_record, "os")));

  if (m_view.hasLog) {
    m_logTitle->setText(m_view.logTitle);
    // The text is replaced only when it changed, so identical updates keep the reader's scroll
    // position; a change scrolls to the bottom to show the newest lines.
    if (m_logText->toPlainText() != m_view.logContent) {
      m_logText->setPlainText(m_view.logContent);
      m_logText->verticalScrollBar()->setValue(m_logText->verticalScrollBar()->maximum());
    }
    m_infoStack->setCurrentIndex(1);
  } else {
    m_infoStack->setCurrentIndex(0);
    // When the log page is hidden under the pointer, the list is unlocked here so it does not stay
    // unscrollable.
    if (m_logBox->underMouse() && m_setListScrollable)
      m_setListScrollable(true);
  }
  m_banner->setVisible(!m_view.panelBound);
  if (!m_view.panelBound)
    m_banner->raise();
}

bool ServerLiveStatus::showsLog() const
{
  return m_infoStack->currentIndex() == 1;
}

bool ServerLiveStatus::showsBanner() const
{
  return !m_banner->isHidden();
}

QString ServerLiveStatus::hostInfoText() const
{
  return QStringList{m_hostLine->text(), m_cpuLine->text(), m_memLine->text(), m_osLine->text()}.join(
      QLatin1Char('\n'));
}

bool ServerLiveStatus::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_logBox) {
    if (event->type() == QEvent::Enter && m_setListScrollable)
      m_setListScrollable(false);
    else if (event->type() == QEvent::Leave && m_setListScrollable)
      m_setListScrollable(true);
  } else if ((watched == m_logTitle || watched == m_logText->viewport()) &&
             event->type() == QEvent::MouseButtonRelease) {
    // Returning true consumes the release, so the click copies the log and goes no further.
    copyLog();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ServerLiveStatus::copyLog()
{
  QApplication::clipboard()->setText(m_view.logContent);
  showSuccessToast(QStringLiteral("日志已复制到粘贴板"));
}

void ServerLiveStatus::bindPanelAccount()
{
  // The coroutine holds the widget through a QPointer and is not awaited; a toast shows only when
  // the bind dialog returns a non-empty object.
  [](QPointer<ServerLiveStatus> self, qint64 hostId) -> QCoro::Task<void> {
    const Json account = co_await showBtAccountBindAlert(self, hostId);
    if (account.is_object() && !account.empty())
      showSuccessToast(QStringLiteral("宝塔账号绑定成功"));
  }(this, jsonInt(jsonAt(m_record, "id")));
}

} // namespace tarvik
