// The status stream "/socket.host.system": a client names a server, and gets that server's status
// once a second until it disconnects. It runs on the backend's own thread, apart from the workers,
// so it keeps its pace whatever the requests cost.

#include "standin_backend/backend_impl.h"

#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace standin {

namespace {

// The largest message a client may send (a server's name is a few dozen bytes).
constexpr quint64 maxMessageBytes = maxStatusMessageBytes;
constexpr int tickMs = 1000;

} // namespace

void Backend::Impl::acceptStatusClients(Backend &backend)
{
  while (statusServer && statusServer->hasPendingConnections()) {
    QWebSocket *socket = statusServer->nextPendingConnection();
    if (!socket)
      break;
    socket->setParent(&backend);
    // Past the limit the socket closes itself (close code 1009, "too much data").
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    if (socket->requestUrl().path() != statusStreamPath) {
      socket->close(QWebSocketProtocol::CloseCodeNormal);
      socket->deleteLater();
      continue;
    }
    auto *client = new StatusClient;
    client->socket = socket;
    client->timer = new QTimer(socket);
    client->timer->setInterval(tickMs);
    statusClients.append(client);

    auto sendStatus = [this, &backend, client] {
      const auto provider = registry.statusProvider();
      if (!provider || client->serverName.isEmpty())
        return;
      Json status;
      try {
        status = provider(backend, client->serverName);
      } catch (...) {
        qWarning("standin: the status provider failed");
        return;
      }
      client->socket->sendTextMessage(QString::fromUtf8(answerText(status)));
      client->lastSent.start();
    };
    QObject::connect(client->timer, &QTimer::timeout, &backend, sendStatus);
    QObject::connect(socket, &QWebSocket::textMessageReceived, &backend, [client, sendStatus](const QString &message) {
      // A new name switches the stream to that server: at once when nothing went out this tick,
      // else with the next tick, so that a burst of messages gets one status per tick.
      client->serverName = message.trimmed();
      if (client->lastSent.isValid() && client->lastSent.elapsed() < tickMs)
        return;
      sendStatus();
      client->timer->start();
    });
    QObject::connect(socket, &QWebSocket::disconnected, &backend, [this, client] {
      if (!statusClients.removeOne(client))
        return;
      client->timer->stop();
      client->socket->deleteLater();
      delete client;
    });
  }
}

void Backend::Impl::closeStatusClients()
{
  const auto clients = statusClients;
  statusClients.clear();
  for (StatusClient *client : clients) {
    client->timer->stop();
    client->socket->disconnect();
    client->socket->close();
    client->socket->deleteLater();
    delete client;
  }
}

} // namespace standin
