#include "servers/status_connection.h"

#include "core/base/app_state.h"
#include "servers/live_status_view.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QWebSocket>

namespace tarvik {

StatusConnection::StatusConnection(QObject *parent) : QObject(parent)
{
  m_reconnectTimer.setInterval(1000);
  connect(&m_reconnectTimer, &QTimer::timeout, this, &StatusConnection::reconnectIfClosed);
}

StatusConnection::~StatusConnection()
{
  m_reconnectTimer.stop();
  closeStatusSocket();
}

QUrl StatusConnection::statusUrl()
{
  const QUrl base(backendBaseUrl);
  QUrl url;
  url.setScheme(QStringLiteral("ws"));
  url.setHost(base.host());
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
  if (key == m_connectionKey)
    return;
  m_connectionKey = key;
  closeStatusSocket();
}

void StatusConnection::connectStatusSocket()
{
  auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  // The backend is on loopback: a system proxy would swallow the connection.
  channel->setProxy(QNetworkProxy::NoProxy);
  m_channel = channel;
  m_streamOpen = true;
  ++m_connectionCount;
  const QString name = jsonText(jsonAt(m_record, "name"));

  connect(channel, &QWebSocket::connected, this, [channel, name] { channel->sendTextMessage(name); });
  connect(channel, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
    emit messageReceived(message);
  });
  connect(channel, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          [this, channel](QAbstractSocket::SocketError) {
            if (channel != m_channel)
              return;
            m_streamOpen = false;
            emit errorOccurred(channel->errorString());
          });
  connect(channel, &QWebSocket::disconnected, this, [this, channel] {
    if (channel == m_channel)
      m_streamOpen = false;
  });
  channel->open(statusUrl());
}

void StatusConnection::closeStatusSocket()
{
  m_streamOpen = false;
  // Only the connection that is current now: one opened later by the tick is left alone.
  QWebSocket *channel = m_channel;
  m_channel = nullptr;
  if (!channel)
    return;
  channel->disconnect(this);
  channel->close();
  channel->deleteLater();
}

void StatusConnection::reconnectIfClosed()
{
  if (m_streamOpen && m_channel)
    return;
  if (QWebSocket *old = m_channel) {
    m_channel = nullptr;
    old->disconnect(this);
    old->deleteLater();
  }
  connectStatusSocket();
}

} // namespace tarvik
