// The web page behind the settings view. It runs no page scripts and opens no
// windows, and its navigation filter lets through only the page's own loads
// and the exact loading page. A click on a command link becomes
// commandRequested, a click on an http or https link externalLinkRequested;
// both are emitted after the navigation callback has returned, since a dialog
// opened inside that callback would run a nested event loop in the middle of
// the browser's navigation. Every other navigation is cancelled.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace tavolin {

class CSettingsWebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CSettingsWebPage(QObject* parent = nullptr);

  // Shows `html` as a document whose relative addresses resolve against
  // `base`. Its load passes the filter.
  void SetDocument(const QString& html, const QUrl& base);
  // Loads the loading page at `address`; only this exact address passes.
  void LoadLoadingPage(const QUrl& address);

  // The name of a command address "http://tavolin.invalid/NAME" for a known
  // command NAME, with no port, user, query or fragment (CommandOfAddress).
  // Empty for any other address, which is then an ordinary link.
  static QString CommandOf(const QUrl& address);

  // A link the user followed, from the page or from a request for a new window.
  void FollowLink(const QUrl& address);

 signals:
  void commandRequested(const QString& name);
  void externalLinkRequested(const QUrl& address);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  bool IsOwnLoad(const QUrl& url, NavigationType type) const;

  QUrl loadingPage_;
  int ownLoadsPending_ = 0;
};

}  // namespace tavolin
