#pragma once

#include "core/base/json.h"
#include "servers/live_status_view.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tarvik {

class StatusConnection;
class TextLabel;
class UsageGauge;

// The lower half of a server card: three gauges and the host information, or the panel's log, fed
// by the card's own status connection; a banner while the panel has no bound account.
class ServerLiveStatus : public QWidget {
  Q_OBJECT
public:
  ServerLiveStatus(const Json &record, std::function<void(bool)> setListScrollable, QWidget *parent = nullptr);
  ~ServerLiveStatus() override;

  // The record after an edit: reconnects when its name, port or password changed.
  void setRecord(const Json &record);

  // Tests.
  const LiveStatusView &view() const { return m_view; }
  StatusConnection *connection() const { return m_connection; }
  UsageGauge *loadGauge() const { return m_loadGauge; }
  UsageGauge *cpuGauge() const { return m_cpuGauge; }
  UsageGauge *memoryGauge() const { return m_memoryGauge; }
  bool showsLog() const;
  bool showsBanner() const;
  QWidget *logBox() const { return m_logBox; }
  QString hostInfoText() const; // the four host lines joined by line breaks
  void bindPanelAccount();      // the banner's button

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  struct Event {
    bool isError = false;
    QString text;
  };
  void onEvent(Event event);
  void redraw();
  QWidget *buildHostInfo();
  QWidget *buildLogBox();
  QWidget *buildBanner();
  void copyLog();

  Json m_record;
  std::function<void(bool)> m_setListScrollable;
  LiveStatusView m_view;
  std::optional<Event> m_lastEvent;
  StatusConnection *m_connection;
  bool m_started = false;
  bool m_streaming = false; // the current connection has sent figures and is still there

  UsageGauge *m_loadGauge;
  UsageGauge *m_cpuGauge;
  UsageGauge *m_memoryGauge;
  QWidget *m_infoArea;
  QStackedWidget *m_infoStack;
  TextLabel *m_hostLine;
  TextLabel *m_cpuLine;
  TextLabel *m_memLine;
  TextLabel *m_osLine;
  QWidget *m_logBox;
  QLabel *m_logTitle;
  QPlainTextEdit *m_logText;
  QWidget *m_banner;
};

} // namespace tarvik
