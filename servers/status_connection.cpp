/*
 * Runs one card's status websocket with two timers. A repeating one-second tick reopens a
 * connection whenever the current one is no longer open. A single-shot silence timer, restarted by
 * each message, aborts a hung connection. Every socket handler first checks that its socket is
 * still `m_channel`, so late signals from an abandoned socket are dropped. `m_streamOpen`
 * separates a live connection from one that has ended, failed or been dropped, and it stops
 * `ended` from firing twice.
 */
#include "servers/status_connection.h"

#include "core/base/app_state.h"
#include "servers/live_status_view.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QWebSocket>

namespace tarvik {

StatusConnection::StatusConnection(QObject *parent) : QObject(parent)
{
  // Repeating: the tick keeps running after start, and reconnectIfClosed returns at once while the
  // stream is open.
  m_reconnectTimer.setInterval(1000);
  connect(&m_reconnectTimer, &QTimer::timeout, this, &StatusConnection::reconnectIfClosed);
  m_silenceTimer.setSingleShot(true);
  m_silenceTimer.setInterval(kSilenceMs);
  connect(&m_silenceTimer, &QTimer::timeout, this, &StatusConnection::dropSilent);
}

StatusConnection::~StatusConnection()
{
  m_reconnectTimer.stop();
  m_silenceTimer.stop();
  // Nothing is reported on the way out: whoever listened may be half gone.
  blockSignals(true);
  closeStatusSocket();
}

QUrl StatusConnection::statusUrl()
{
  const QUrl base(backendBaseUrl);
  QUrl url;
  url.setScheme(QStringLiteral("ws"));
  url.setHost(base.host());
  // Port 16898 is used when the backend URL carries no port.
  url.setPort(base.port(16898));
  url.setPath(QStringLiteral("/socket.host.system"));
  return url;
}

void StatusConnection::start(const Json &record)
{
  m_record = record;
  m_connectionKey = statusConnectionKey(record);
  connectStatusSocket();
  m_reconnectTimer.start();
}

void StatusConnection::setRecord(const Json &record)
{
  m_record = record;
  const QString key = statusConnectionKey(record);
  // With the same key only the stored record changes, and the open connection stays.
  if (key == m_connectionKey)
    return;
  m_connectionKey = key;
  // Nothing is reopened here: the next tick connects, using the new record's name.
  closeStatusSocket();
}

void StatusConnection::connectStatusSocket()
{
  auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // The backend is on loopback: a system proxy would swallow the connection.
  channel->setProxy(QNetworkProxy::NoProxy);
  m_channel = channel;
  // Set before open, so the tick does not start a second connection while this one is still
  // shaking hands.
  m_streamOpen = true;
  ++m_connectionCount;
  const QString name = jsonText(jsonAt(m_record, "name"));

  // The name is captured when the socket is created, so a later setRecord does not change what
  // this socket sends.
  connect(channel, &QWebSocket::connected, this, [channel, name] { channel->sendTextMessage(name); });
  connect(channel, &QWebSocket::textMessageReceived, this, [this, channel](const QString &message) {
    if (channel != m_channel)
      return;
    m_silenceTimer.start();
    emit messageReceived(message);
  });
  connect(channel, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          [this, channel](QAbstractSocket::SocketError) {
            if (channel != m_channel)
              return;
            m_streamOpen = false;
            m_silenceTimer.stop();
            emit errorOccurred(channel->errorString());
          });
  connect(channel, &QWebSocket::disconnected, this, [this, channel] {
    // After an error `m_streamOpen` is already false, so the disconnect that follows emits no
    // `ended`.
    if (channel != m_channel || !m_streamOpen)
      return;
    m_streamOpen = false;
    m_silenceTimer.stop();
    emit ended();
  });
  // Bounds the handshake too: the first message must come within the same time.
  m_silenceTimer.start();
  channel->open(statusUrl());
}

void StatusConnection::dropSilent()
{
  QWebSocket *channel = m_channel;
  if (!channel || !m_streamOpen)
    return;
  const bool shookHands = channel->state() == QAbstractSocket::ConnectedState;
  // Reported as any failure; the next tick connects anew.
  m_streamOpen = false;
  m_channel = nullptr;
  // Signals are cut before abort, so the abort's own disconnect never reaches the handlers.
  channel->disconnect(this);
  channel->abort();
  channel->deleteLater();
  emit errorOccurred(shookHands ? QStringLiteral("%1秒内没有收到服务器状态").arg(kSilenceMs / 1000)
                                : QStringLiteral("连接超时"));
}

void StatusConnection::closeStatusSocket()
{
  const bool wasOpen = m_streamOpen && m_channel;
  m_streamOpen = false;
  m_silenceTimer.stop();
  // Only the connection that is current now: one opened later by the tick is left alone.
  QWebSocket *channel = m_channel;
  m_channel = nullptr;
  if (!channel)
    return;
  channel->disconnect(this);
  channel->close();
  channel->deleteLater();
  if (wasOpen)
    emit ended();
}

void StatusConnection::reconnectIfClosed()
{
  if (m_streamOpen && m_channel)
    return;
  // A failed or ended socket that is still held is discarded before the new one opens.
  if (QWebSocket *old = m_channel) {
    m_channel = nullptr;
    old->disconnect(this);
    old->deleteLater();
  }
  connectStatusSocket();
}

} // namespace tarvik
