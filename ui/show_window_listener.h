// Listens for a second start's request to show the window, which may name a
// project file to open (see EncodeShowUiRequest), on the per-user local socket
// beside the instance lock. Only the same user may ask, and a request longer
// than kLongestShowUiRequest is cut off unread.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

namespace tavolin {

class ShowWindowListener : public QObject {
  Q_OBJECT

 public:
  explicit ShowWindowListener(QObject* parent = nullptr);

  // Call while holding the single-instance lock: a socket file left at
  // `socket_path` by a crashed instance is then certainly stale and is
  // replaced. False when the socket cannot be set up (see ErrorText).
  bool Listen(const std::string& socket_path);
  QString ErrorText() const { return server_.errorString(); }

 signals:
  void showRequested();
  // After showRequested, when the second start named a project file (an
  // absolute path).
  void openRequested(const QString& project_path);

 private:
  void Accept();

  QLocalServer server_;
};

}  // namespace tavolin
