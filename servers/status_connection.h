#pragma once

#include "core/base/json.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QUrl>


namespace tarvik {

// One server card's connection to the backend's status stream "/socket.host.system". It names the
// server once after connecting and reports every message and error; a tick once a second opens a
// new connection whenever the current one has ended, failed or was closed for a changed record.
// Everything ends with the object.
class StatusConnection : public QObject {
  Q_OBJECT
public:
  explicit StatusConnection(QObject *parent = nullptr);
  ~StatusConnection() override;

  // Connects for `record` and starts the 1-second reconnect tick.
  void start(const Json &record);
  // A new record for the same card: when its name, port or password differ from those of the
  // connection, the connection is closed and the next tick connects again with the new name.
  void setRecord(const Json &record);

  // ws://<backend host>:<backend port>/socket.host.system
  static QUrl statusUrl();

  // Tests.
  bool isStreamOpen() const { return m_streamOpen; }
  int connectionCount() const { return m_connectionCount; }
  QWebSocket *socket() const { return m_channel; }

signals:
  void messageReceived(const QString &message);
  void errorOccurred(const QString &errorText);

private:
  void connectStatusSocket();
  void closeStatusSocket();
  void reconnectIfClosed();

  Json m_record;
  QString m_connectionKey;
  QPointer<QWebSocket> m_channel;
  bool m_streamOpen = false; // false once the stream ended, failed or was closed
  QTimer m_reconnectTimer;
  int m_connectionCount = 0;
};

} // namespace tarvik
