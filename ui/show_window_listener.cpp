#include "ui/show_window_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>

#include "ui/qt_text.h"

namespace tavolin {
namespace {

constexpr char kRequest[] = "WM_KELO_SHOWUI";
// The request is one short line; a peer that sends more is cut off.
constexpr qint64 kLongestRequest = 64;
constexpr int kSilentPeerTimeoutMs = 5000;

// Only a process of the same user may ask; the socket's folder is private
// anyway, this also holds where it lies in /tmp.
bool PeerIsSameUser(const QLocalSocket& socket) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  const int fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

}  // namespace

ShowWindowListener::ShowWindowListener(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &ShowWindowListener::Accept);
}

bool ShowWindowListener::Listen(const std::string& socket_path) {
  const QString path = ToQt(socket_path);
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void ShowWindowListener::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!PeerIsSameUser(*socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto read_request = [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(kLongestRequest).trimmed();
      if (line == kRequest) {
        socket->write("1\n");
        socket->flush();
        emit showRequested();
      }
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read_request);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that connects and says nothing does not keep the socket forever.
    QTimer::singleShot(kSilentPeerTimeoutMs, socket, [socket] { socket->abort(); });
    // A quick sender has written and gone before the connection is taken.
    read_request();
  }
}

}  // namespace tavolin
