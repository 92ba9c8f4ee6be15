/*
 * Loads started by SetDocument or LoadLoadingPage leave a mark first, a count or an address, which
 * acceptNavigationRequest checks when the navigation arrives. A refused link click goes on to
 * FollowLink, which sorts it into a command, a web link or nothing and queues the matching signal.
 * Links that ask for a new window reach FollowLink too, through a short-lived LinkCatcherPage.
 */
#include "ui/web/settings_web_page.h"

#include <QMetaObject>
#include <QWebEngineSettings>

#include "ui/logic/settings/command_address.h"
#include "ui/qt_text.h"

namespace tavolin {
namespace {

// Stands in for the window a link asked for: it hands the link's address to
// the settings page and goes away without ever showing anything.
class LinkCatcherPage : public QWebEnginePage {
 public:
  explicit LinkCatcherPage(CSettingsWebPage* owner) : QWebEnginePage(owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    owner_->FollowLink(url);
    // Deletion is deferred because the engine is still inside a call on this object.
    deleteLater();
    return false;
  }

 private:
  CSettingsWebPage* owner_;
};

void SwitchOffWhatThePageNeverNeeds(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

}  // namespace

CSettingsWebPage::CSettingsWebPage(QObject* parent) : QWebEnginePage(parent) {
  SwitchOffWhatThePageNeverNeeds(settings());
  // Any finished load, successful or not, clears the whole count instead of lowering it by one, so
  // two quick SetDocument calls leave no permission behind.
  connect(this, &QWebEnginePage::loadFinished, this, [this] { ownLoadsPending_ = 0; });
}

void CSettingsWebPage::SetDocument(const QString& html, const QUrl& base) {
  ++ownLoadsPending_;
  setHtml(html, base);
}

void CSettingsWebPage::LoadLoadingPage(const QUrl& address) {
  loadingPage_ = address;
  load(address);
}

QString CSettingsWebPage::CommandOf(const QUrl& address) {
  if (!address.isValid()) return {};
  const auto command = CommandOfAddress(FromQt(address.toString(QUrl::FullyEncoded)));
  return command ? ToQt(*command) : QString();
}

void CSettingsWebPage::FollowLink(const QUrl& address) {
  // Commands are tested first: their addresses are http with a host and would otherwise pass as
  // external links. The lambda copies the name because it runs after this call has returned.
  if (const QString command = CommandOf(address); !command.isEmpty()) {
    QMetaObject::invokeMethod(
        this, [this, command] { emit commandRequested(command); }, Qt::QueuedConnection);
    return;
  }
  const QString scheme = address.scheme();
  // Anything else is dropped without a signal, such as mailto:, file: or an http address with no
  // host.
  if (address.isValid() && !address.host().isEmpty() && (scheme == "http" || scheme == "https")) {
    QMetaObject::invokeMethod(
        this, [this, address] { emit externalLinkRequested(address); }, Qt::QueuedConnection);
  }
}

bool CSettingsWebPage::IsOwnLoad(const QUrl& url, NavigationType type) const {
  // A click never counts as an own load, even on the loading page's exact address.
  if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) return false;
  if (!loadingPage_.isEmpty() && url == loadingPage_) return true;
  // A document set from text arrives as a data: address.
  return ownLoadsPending_ > 0 && url.scheme() == "data";
}

bool CSettingsWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                               bool is_main_frame) {
  if (!is_main_frame) return false;
  if (IsOwnLoad(url, type)) return true;
  if (type == NavigationTypeLinkClicked) FollowLink(url);
  return false;
}

QWebEnginePage* CSettingsWebPage::createWindow(WebWindowType) { return new LinkCatcherPage(this); }

}  // namespace tavolin
