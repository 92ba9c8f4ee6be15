/*
 * Runs the update request on a detached thread and brings the answer back to the thread of the
 * notice object. Start gives the worker its own copies of the fetch function and the check; the
 * worker posts Deliver to the event loop, and Deliver stores the result, shows the notice and
 * emits answered(). Shared is the link between the two sides: its mutex guards the receiver
 * pointer.
 */
#include "ui/dialogs/update_notice.h"

#include <QMetaObject>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "ui/logic/window/window_placement.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

constexpr int kAskCaption = 715;
constexpr int kAskText = 716;

// The core's notice asks through this; the window answers through its services.
class ServicesPrompt : public UpdatePrompt {
 public:
  explicit ServicesPrompt(UiServices& services) : services_(services) {}
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    return services_.AskYesNo(caption, text) == Answer::kYes;
  }
  void OpenUrl(std::string_view url) override { services_.OpenAddress(url); }

 private:
  UiServices& services_;
};

}  // namespace

// Outlives the notice object when the worker is still running; the receiver
// is cleared under the lock when the notice goes.
struct StartupUpdateNotice::Shared {
  std::mutex mutex;
  StartupUpdateNotice* receiver = nullptr;
};

StartupUpdateNotice::StartupUpdateNotice(CAppSettings& settings, const CLanguageTable& lang,
                                         UiServices& services, QObject* parent, Fetch fetch)
    : QObject(parent),
      settings_(settings),
      lang_(lang),
      services_(services),
      fetch_(std::move(fetch)),
      shared_(std::make_shared<Shared>()) {
  shared_->receiver = this;
}

StartupUpdateNotice::~StartupUpdateNotice() {
  // Waits while the worker is between its null test and its post, so the receiver cannot vanish in
  // that gap. A call already queued is discarded by Qt when the QObject is destroyed.
  const std::lock_guard lock(shared_->mutex);
  shared_->receiver = nullptr;
}

void StartupUpdateNotice::AskOnceThenStart(const StartupUpdateCheck& check, bool ask) {
  if (ask) {
    std::string text = lang_.Text(kAskText);
    ReplaceAll(text, "%s", settings_.UPDATEURL);
    const Answer answer = services_.AskYesNo(lang_.Text(kAskCaption), text, Answer::kNo);
    settings_.AUTOUPDATE = answer == Answer::kYes ? 1 : 0;
    // Not stored (no writable config.ini): asked again at the next start.
    StoreConfigValue(settings_, "AUTOUPDATE", settings_.AUTOUPDATE == 1 ? "1" : "0");
  }
  Start(check);
}

void StartupUpdateNotice::Start(const StartupUpdateCheck& check) {
  if (settings_.AUTOUPDATE != 1) {
    // Queued, so answered() arrives after Start has returned, as it does when the worker delivers
    // the answer.
    QMetaObject::invokeMethod(this, &StartupUpdateNotice::answered, Qt::QueuedConnection);
    return;
  }
  std::thread([shared = shared_, fetch = fetch_, check] {
    const UpdateInfo info = fetch(check);
    // Locked only after the fetch; a lock held during a slow request would block the destructor
    // for as long.
    const std::lock_guard lock(shared->mutex);
    if (shared->receiver == nullptr) return;
    StartupUpdateNotice* receiver = shared->receiver;
    QMetaObject::invokeMethod(
        receiver, [receiver, info] { receiver->Deliver(info); }, Qt::QueuedConnection);
  }).detach();
}

void StartupUpdateNotice::Deliver(const UpdateInfo& info) {
  settings_.Update = info;
  ServicesPrompt prompt(services_);
  ShowUpdateNotice(info, lang_.Text(40), lang_.Text(41), lang_.Text(31), prompt);
  emit answered();
}

}  // namespace tavolin
