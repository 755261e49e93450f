#pragma once

#include "core/base/json.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace tarvik {

// One server card's connection to the backend's status stream "/socket.host.system". It names the
// server once after connecting and reports every message and error; a tick once a second opens a
// new connection whenever the current one has ended, failed or was closed for a changed record.
// A connection that has not shaken hands, or has sent nothing, for kSilenceMs counts as failed:
// the backend sends figures every second, so silence means a hung peer, not a quiet server.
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

  static constexpr int kSilenceMs = 5000;

  // ws://<backend host>:<backend port>/socket.host.system
  static QUrl statusUrl();

  // Tests.
  int connectionCount() const { return m_connectionCount; }
  QWebSocket *socket() const { return m_channel; }

signals:
  void messageReceived(const QString &message);
  void errorOccurred(const QString &errorText);
  // The current connection is gone without an error (the backend closed it, or the record changed).
  void ended();

private:
  void connectStatusSocket();
  void closeStatusSocket();
  void reconnectIfClosed();
  void dropSilent();

  Json m_record;
  QString m_connectionKey;
  QPointer<QWebSocket> m_channel;
  bool m_streamOpen = false; // false once the stream ended, failed or was closed
  QTimer m_reconnectTimer;
  QTimer m_silenceTimer;
  int m_connectionCount = 0;
};

} // namespace tarvik
