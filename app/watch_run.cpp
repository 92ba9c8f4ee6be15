#include "app/watch_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "app/app_settings.h"
#include "app/silent_run.h"
#include "base/language_table.h"
#include "listing/file_system.h"
#include "listing/watch/inotify_watcher.h"
#include "listing/output/output_folder_lock.h"
#include "listing/run_preparation.h"
#include "listing/watch/watch_session.h"

namespace tavolin {
namespace {

using Clock = std::chrono::steady_clock;

// Changes keep coming during a long copy; an update is still made this many
// settle times after the first of them.
constexpr int kLongestGathering = 30;

// SIGTERM, SIGINT and SIGHUP are taken from a descriptor, so a signal never
// interrupts a page being written.
class SignalDescriptor {
 public:
  SignalDescriptor() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGHUP);
    sigprocmask(SIG_BLOCK, &set_, &previous_);
    fd_ = signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~SignalDescriptor() {
    if (fd_ >= 0) close(fd_);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalDescriptor(const SignalDescriptor&) = delete;
  SignalDescriptor& operator=(const SignalDescriptor&) = delete;

  int Descriptor() const { return fd_; }
  // The next queued signal, 0 when none.
  int Take() const {
    signalfd_siginfo info{};
    if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
  int fd_ = -1;
};

// While an update runs, a signal cancels it: a long walk of the tree ends
// after the page being written instead of keeping systemd or a person
// waiting. The signal itself is taken by the loop afterwards.
class CancelOnSignal {
 public:
  CancelOnSignal(int signals, WatchSession& session) : stop_(eventfd(0, EFD_CLOEXEC)) {
    if (signals < 0 || stop_ < 0) return;
    thread_ = std::thread([this, signals, &session] {
      pollfd descriptors[2] = {{signals, POLLIN, 0}, {stop_, POLLIN, 0}};
      int ready = 0;
      do {
        ready = poll(descriptors, 2, -1);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0 && (descriptors[0].revents & POLLIN)) session.CancelUpdate();
    });
  }
  ~CancelOnSignal() {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      while (write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
      }
      thread_.join();
    }
    if (stop_ >= 0) close(stop_);
  }
  CancelOnSignal(const CancelOnSignal&) = delete;
  CancelOnSignal& operator=(const CancelOnSignal&) = delete;

 private:
  const int stop_;
  std::thread thread_;
};

class Watch {
 public:
  Watch(const WatchRequest& request, CAppSettings& settings, CLanguageTable& lang)
      : request_(request), settings_(settings), lang_(lang) {}

  int Run();

 private:
  // Takes the output folder's lock and starts a session; otherwise the
  // status to end with.
  std::optional<int> StartSession();
  void Update(const ChangeSet& changes);
  void ReloadProject();
  void SayWatchLimitOnce();
  int Timeout(Clock::time_point now) const;

  const WatchRequest& request_;
  CAppSettings& settings_;
  CLanguageTable& lang_;
  RealFileSystem disk_;
  InotifyWatcher watcher_;
  StderrReporter reporter_{MakeFileErrorTexts(lang_)};
  // One writer per output folder: the watch holds its output folder's lock
  // for as long as it writes there, never the user-wide lock of the window.
  std::optional<OutputFolderLock> lock_;
  std::unique_ptr<WatchSession> session_;
  ChangeSet pending_;
  bool reload_ = false;
  std::optional<Clock::time_point> firstChange_;
  Clock::time_point lastChange_{};
  Clock::time_point lastUpdate_{};
  bool limitSaid_ = false;
  int status_ = kExitOk;
  std::optional<int> stopped_;  // the watch cannot go on: its status
  int signals_ = -1;            // where SIGTERM, SIGINT and SIGHUP arrive
};

std::optional<int> Watch::StartSession() {
  session_.reset();
  lock_.reset();
  const std::string& folder = settings_.Project.OUTPUT_FOLDER;
  if (const auto status = PrepareOutputFolder(folder)) return status;
  lock_.emplace(folder);
  if (const auto status = CheckLock(*lock_)) return status;
  session_ = std::make_unique<WatchSession>(settings_.Project,
                                            MakeRunEnvironment(settings_.LanguageId, lang_), disk_,
                                            watcher_, reporter_);
  return std::nullopt;
}

void Watch::Update(const ChangeSet& changes) {
  ChangeSet all = changes;
  // The latest events too, up to the moment of reading: a folder removed a
  // moment ago must not be served under an inode that was handed on.
  watcher_.ReadEvents(all);
  RunOutcome outcome;
  {
    const CancelOnSignal cancel(signals_, *session_);
    outcome = session_->Update(all);
  }
  lastUpdate_ = Clock::now();
  status_ = OutcomeStatus(outcome, session_->Project(), request_.project_path);
  SayWatchLimitOnce();
}

void Watch::SayWatchLimitOnce() {
  if (limitSaid_ || session_->FoldersUnwatched() == 0) return;
  limitSaid_ = true;
  const size_t limit = InotifyWatchLimit();
  Complain(std::to_string(session_->FoldersUnwatched()) +
           " folders cannot be watched: the kernel's limit of inotify watches (" +
           std::to_string(limit) + ") is reached; they are read again every " +
           std::to_string(request_.rescan_minutes) +
           " minutes. Raise the limit with: sysctl fs.inotify.max_user_watches=" +
           std::to_string(limit * 2));
}

void Watch::ReloadProject() {
  const CProject previous = settings_.Project;
  if (LoadRunProject(request_.project_path, settings_, lang_) != kExitOk) {
    Complain("the project file " + request_.project_path +
             " was not taken up; the watch goes on with the project as it was");
    settings_.Project = previous;
    return;
  }
  if (const auto status = StartSession()) {
    // The new output folder cannot be written: the old one is held again.
    Complain("the watch goes on with the project as it was");
    settings_.Project = previous;
    if (StartSession()) {
      stopped_ = status;
      return;
    }
  }
  Update(ChangeSet{});
}

int Watch::Timeout(Clock::time_point now) const {
  using std::chrono::duration;
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  std::optional<Clock::time_point> due;
  if (firstChange_ || reload_) {
    const auto settle = duration_cast<Clock::duration>(duration<double>(request_.settle_seconds));
    due = std::min(lastChange_ + settle, *firstChange_ + settle * kLongestGathering);
  } else if (session_->FoldersUnwatched() > 0) {
    due = lastUpdate_ +
          duration_cast<Clock::duration>(duration<double>(request_.rescan_minutes * 60));
  }
  if (!due) return -1;
  if (*due <= now) return 0;
  return static_cast<int>(duration_cast<milliseconds>(*due - now).count()) + 1;
}

int Watch::Run() {
  if (watcher_.Descriptor() < 0) {
    Complain("cannot watch the source folder: inotify is not available (" + watcher_.Error() + ")");
    return kExitWatchFailed;
  }
  SignalDescriptor signals;
  signals_ = signals.Descriptor();
  if (const auto status = StartSession()) return *status;
  Update(ChangeSet{});
  // A listing that cannot be made at all is not watched.
  if (status_ == kExitLayoutUnknown || status_ == kExitSourceUnreadable) return status_;

  for (;;) {
    pollfd descriptors[2] = {{watcher_.Descriptor(), POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}};
    const int ready = poll(descriptors, 2, Timeout(Clock::now()));
    const Clock::time_point now = Clock::now();
    if (ready > 0 && (descriptors[1].revents & POLLIN)) {
      for (int signal = signals.Take(); signal != 0; signal = signals.Take()) {
        if (signal == SIGHUP) {
          reload_ = true;
          if (!firstChange_) firstChange_ = now;
          lastChange_ = now;
        } else {
          return kExitOk;
        }
      }
    }
    if (ready > 0 && (descriptors[0].revents & POLLIN)) {
      watcher_.ReadEvents(pending_);
      if (!pending_.Empty()) {
        if (!firstChange_) firstChange_ = now;
        lastChange_ = now;
      }
    }
    if (Timeout(now) != 0) continue;
    if (std::exchange(reload_, false)) {
      pending_.Clear();
      ReloadProject();
      if (stopped_) return *stopped_;
    } else {
      // With nothing gathered this is the rescan of the folders without a watch.
      Update(pending_);
      pending_.Clear();
    }
    firstChange_.reset();
  }
}

}  // namespace

int RunWatch(const WatchRequest& request, Platform& platform) {
  auto settings = std::make_unique<CAppSettings>();
  auto lang = std::make_unique<CLanguageTable>();
  if (const int status = StartUnattended(request.project_path, *settings, *lang, platform);
      status != kExitOk) {
    return status;
  }
  return Watch(request, *settings, *lang).Run();
}

}  // namespace tavolin
