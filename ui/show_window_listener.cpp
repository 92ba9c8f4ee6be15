#include "ui/show_window_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include "base/instance_lock.h"
#include "ui/qt_text.h"

namespace tavolin {
namespace {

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
    // The request is complete at its second line, or when the sender has
    // closed after the first (a plain second start, or an older sender).
    auto read_request = [this, socket](bool sender_closed) {
      if (socket->property("answered").toBool()) return;
      const qint64 available = socket->bytesAvailable();
      if (available > static_cast<qint64>(kLongestShowUiRequest)) {
        socket->setProperty("answered", true);
        socket->abort();
        return;
      }
      const QByteArray bytes = socket->peek(available);
      const bool closed = sender_closed || socket->state() != QLocalSocket::ConnectedState;
      if (bytes.count('\n') < 2 && !(closed && bytes.contains('\n'))) return;
      socket->setProperty("answered", true);
      const std::optional<ShowUiRequest> request =
          DecodeShowUiRequest(std::string_view(bytes.constData(), bytes.size()));
      if (request) {
        socket->write("1\n");
        socket->flush();
        emit showRequested();
        if (!request->project_path.empty()) emit openRequested(ToQt(request->project_path));
      }
      socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, [read_request] { read_request(false); });
    connect(socket, &QLocalSocket::readChannelFinished, this, [read_request] { read_request(true); });
    connect(socket, &QLocalSocket::disconnected, this, [read_request] { read_request(true); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that connects and says nothing does not keep the socket forever.
    QTimer::singleShot(kSilentPeerTimeoutMs, socket, [socket] { socket->abort(); });
    // A quick sender has written and gone before the connection is taken.
    read_request(false);
  }
}

}  // namespace tavolin
