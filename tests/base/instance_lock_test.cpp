#include "base/instance_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// A socket listening at `path` with room for `backlog` waiting connections.
int Listen(const std::string& path, int backlog, sockaddr_un& address) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(listen(listener, backlog), 0);
  return listener;
}

TEST(InstanceLock, LockLiesInAPrivateFolder) {
  const TempFolder runtime("tavolin-runtime");  // made 0700 for us
  const TempFolder home("tavolin-home");
  ScopedEnvironment home_variable("HOME", home.Path().c_str());
  ScopedEnvironment cache_variable("XDG_CACHE_HOME", nullptr);
  {
    ScopedEnvironment runtime_variable("XDG_RUNTIME_DIR", runtime.Path().c_str());
    EXPECT_EQ(DefaultLockPath(), runtime.Slash() + "tavolin.lock");
  }
  const std::string session = "/run/user/" + std::to_string(getuid());
  if (std::filesystem::exists(session)) GTEST_SKIP() << "a session folder serves as fallback";
  // A runtime folder others may write, or none, gives a folder of our own in
  // the cache folder: nobody else can plant the lock there.
  ::chmod(runtime.Path().c_str(), 0777);
  for (const char* value : {runtime.Path().c_str(), static_cast<const char*>(nullptr)}) {
    ScopedEnvironment runtime_variable("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(DefaultLockPath(), home.Slash() + ".cache/tavolin/tavolin.lock");
  }
  struct stat info {};
  ASSERT_EQ(::stat((home.Slash() + ".cache/tavolin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(InstanceLock, SecondHolderIsTurnedAwayUntilTheFirstEnds) {
  const TempFolder folder("tavolin-lock");
  const auto& dir = folder.Path();
  const std::string path = (dir / "tavolin.lock").string();
  {
    InstanceLock first(path);
    ASSERT_TRUE(first.Acquire());
    InstanceLock second(path);  // flock locks are per open file, so this models a second process
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.error().empty());
  }
  InstanceLock third(path);
  EXPECT_TRUE(third.Acquire());
}

TEST(InstanceLock, SymbolicLinkIsRefused) {
  const TempFolder folder("tavolin-lock");
  const auto& dir = folder.Path();
  const auto target = dir / "elsewhere";
  std::filesystem::create_symlink(target, dir / "tavolin.lock");
  InstanceLock lock((dir / "tavolin.lock").string());
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(lock.error().empty());
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(InstanceLock, ShowUiRequestReachesAListener) {
  const TempFolder folder("tavolin-lock");
  const auto& dir = folder.Path();
  const std::string socket_path = ShowUiSocketPath((dir / "tavolin.lock").string());
  EXPECT_EQ(socket_path, (dir / "tavolin.sock").string());
  EXPECT_FALSE(SendShowUiRequest(socket_path));  // nobody listens: no error, nothing happens

  sockaddr_un address{};
  const int listener = Listen(socket_path, 1, address);
  EXPECT_TRUE(SendShowUiRequest(socket_path));
  const int peer = accept(listener, nullptr, nullptr);
  char buffer[32] = {};
  EXPECT_GT(read(peer, buffer, sizeof(buffer) - 1), 0);
  EXPECT_STREQ(buffer, "WM_KELO_SHOWUI\n");
  close(peer);
  close(listener);
}

// A second start's project file travels with the request, whatever bytes its
// path holds; a relative path is made absolute against the sender's folder.
TEST(InstanceLock, ShowUiRequestCarriesTheProjectFile) {
  const TempFolder folder("tavolin-lock");
  const std::string socket_path = ShowUiSocketPath((folder.Path() / "tavolin.lock").string());
  sockaddr_un address{};
  const int listener = Listen(socket_path, 4, address);
  const std::string awkward = "/home/ann/my plans\nline two/\xff\x01 'x'.kelo";
  const std::string relative = "lists/p.kelo";
  for (const std::string& path : {awkward, relative}) {
    EXPECT_TRUE(SendShowUiRequest(socket_path, path));
    const int peer = accept(listener, nullptr, nullptr);
    std::string bytes(kLongestShowUiRequest + 1, '\0');
    const ssize_t got = read(peer, bytes.data(), bytes.size());
    close(peer);
    ASSERT_GT(got, 0);
    bytes.resize(static_cast<size_t>(got));
    EXPECT_TRUE(bytes.starts_with("WM_KELO_SHOWUI\n")) << bytes;
    const std::optional<ShowUiRequest> request = DecodeShowUiRequest(bytes);
    ASSERT_TRUE(request.has_value());
    const std::string expected =
        path.starts_with('/') ? path : (std::filesystem::current_path() / path).string();
    EXPECT_EQ(request->project_path, expected);
  }
  close(listener);
}

// What the window accepts: only the request line starts anything, and a file
// line that is not well formed still shows the window but opens nothing.
TEST(InstanceLock, ShowUiRequestsAreReadStrictly) {
  const std::string path = "/p.kelo";  // "2f702e6b656c6f" in hex
  const std::string long_path = "/" + std::string(kLongestProjectPath, 'a');
  EXPECT_EQ(EncodeShowUiRequest(""), "WM_KELO_SHOWUI\n");
  EXPECT_EQ(EncodeShowUiRequest(path), "WM_KELO_SHOWUI\nFILE 2f702e6b656c6f\n");
  EXPECT_EQ(EncodeShowUiRequest(long_path), "WM_KELO_SHOWUI\n");  // too long to carry
  const struct {
    std::string bytes;
    bool shows;
    std::string project;
  } cases[] = {
      {"WM_KELO_SHOWUI\n", true, ""},
      {"WM_KELO_SHOWUI", true, ""},
      {"WM_KELO_SHOWUI\r\n", true, ""},
      {"WM_KELO_SHOWUI\nFILE 2f702e6b656c6f\n", true, path},
      {"WM_KELO_SHOWUI\nFILE 2F702E6B656C6F\n", true, ""},  // lower-case hex only
      {"WM_KELO_SHOWUI\nFILE 2f702e6b656c6\n", true, ""},   // odd length
      {"WM_KELO_SHOWUI\nFILE 2f702e6b656c6f", true, ""},    // line not ended
      {"WM_KELO_SHOWUI\nFILE 702e6b656c6f\n", true, ""},    // relative
      {"WM_KELO_SHOWUI\nFILE 2f700065\n", true, ""},        // NUL byte
      {"WM_KELO_SHOWUI\nFILE \n", true, ""},
      {"WM_KELO_SHOWUI\nOPEN 2f702e6b656c6f\n", true, ""},
      {"WM_KELO_SHOWUI\nFILE 2f" + std::string(2 * kLongestProjectPath, '6') + "\n", true, ""},
      {"WM_KELO_SHOWUIX\n", false, ""},
      {"FILE 2f702e6b656c6f\nWM_KELO_SHOWUI\n", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    const std::optional<ShowUiRequest> request = DecodeShowUiRequest(c.bytes);
    EXPECT_EQ(request.has_value(), c.shows) << c.bytes;
    if (request) EXPECT_EQ(request->project_path, c.project) << c.bytes;
  }
}

// A listener that never accepts (its queue is full) does not hold up a start.
TEST(InstanceLock, ListenerThatDoesNotAcceptIsLeftAlone) {
  const TempFolder folder("tavolin-lock");
  const std::string socket_path = ShowUiSocketPath((folder.Path() / "tavolin.lock").string());
  sockaddr_un address{};
  const int listener = Listen(socket_path, 0, address);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      close(fd);
      break;
    }
    queued.push_back(fd);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendShowUiRequest(socket_path));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (const int fd : queued) close(fd);
  close(listener);
}

// Only our own socket is asked; one planted by another user is not.
TEST(InstanceLock, ForeignSocketIsNotAsked) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a socket to another user needs root";
  const TempFolder folder("tavolin-lock");
  const std::string socket_path = ShowUiSocketPath((folder.Path() / "tavolin.lock").string());
  sockaddr_un address{};
  const int listener = Listen(socket_path, 1, address);
  ASSERT_EQ(::chown(socket_path.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(SendShowUiRequest(socket_path));
  close(listener);
}

constexpr uid_t kNobody = 65534;
constexpr int kNoPrivateTmp = 125;  // exit status: no mount namespace of its own
constexpr int kNotStarted = 126;    // exit status: the program could not be started

// Runs the program open at descriptor `program` as the second user (nobody),
// with nothing but HOME in its environment and its standard error into
// `err`, in a mount namespace of its own whose /tmp is the folder `tmp`. The
// shared fallback it meets is then the test's own, never the machine's
// /tmp/tavolin-65534 that other runs as nobody use. The program is started
// through its descriptor, opened by root: that user need not pass the
// folders above it (a checkout in a private folder). A negative `program`
// only tries the namespace. Returns the wait status.
int RunWithPrivateTmp(int program, const std::string& tmp, int err) {
  char name[] = "tabulet";
  char home[] = "HOME=/nonexistent";
  char* const argv[] = {name, nullptr};
  char* const envp[] = {home, nullptr};
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(tmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0) {
      _exit(kNoPrivateTmp);
    }
    if (program < 0) _exit(0);
    if (::dup2(err, STDERR_FILENO) < 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(kNotStarted);
    }
    ::fexecve(program, argv, envp);
    _exit(kNotStarted);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// The /tmp fallback as a second user (nobody), at a window start without a
// display: used only when it is that user's own folder, mode 0700 and not a
// link (the start then ends for want of a display); anything else there is
// named on one line with the setting that avoids it.
TEST(InstanceLock, SharedFallbackIsUsedOnlyWhenPrivate) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run as a second user";
  if (std::filesystem::exists("/run/user/" + std::to_string(kNobody))) {
    GTEST_SKIP() << "the second user has a runtime folder";
  }
  const TempFolder folder("tavolin-second-user");
  const std::string tmp = folder.Slash() + "tmp";  // the second user's /tmp
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
  const int probe = RunWithPrivateTmp(-1, tmp, -1);
  if (!WIFEXITED(probe) || WEXITSTATUS(probe) != 0) {
    GTEST_SKIP() << "no mount namespace with a /tmp of its own for the second user";
  }
  // Only the file itself has to let the second user run it; a build made
  // under a strict umask is its owner's alone, and a copy then serves.
  std::string program_path = std::string(TAVOLIN_BINARY_DIR) + "/tabulet";
  struct stat program_info {};
  ASSERT_EQ(::stat(program_path.c_str(), &program_info), 0);
  if ((program_info.st_mode & S_IXOTH) == 0) {
    const std::string copy = folder.Slash() + "tabulet";
    std::filesystem::copy_file(program_path, copy);
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    program_path = copy;
  }
  const int program = ::open(program_path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(program, 0);

  const std::string shared = "/tmp/tavolin-" + std::to_string(kNobody);  // as the program sees it
  const std::string here = tmp + "/tavolin-" + std::to_string(kNobody);
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;  // empty: the folder is used
  };
  const auto own_folder = [&](uid_t owner, mode_t mode) {
    return [=] {
      ::mkdir(here.c_str(), mode);
      ::chmod(here.c_str(), mode);
      (void)::chown(here.c_str(), owner, owner);
    };
  };
  const Case cases[] = {
      {"another user's folder", own_folder(0, 0700), "belongs to another user (uid 0)"},
      {"open to all", own_folder(kNobody, 0777), "has mode 0777, not 0700"},
      {"a link", [&] { std::filesystem::create_directory_symlink("/tmp", here); },
       "is a symbolic link"},
      {"a file", [&] { std::ofstream(here) << "x"; }, "is not a folder"},
      {"missing", [] {}, ""},
  };
  const std::string err_path = folder.Slash() + "stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(here);
    c.make();
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    const int status = RunWithPrivateTmp(program, tmp, err);
    ::close(err);
    std::ifstream in(err_path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << text;
    ASSERT_NE(WEXITSTATUS(status), kNotStarted) << text;
    if (std::string(c.says).empty()) {
      EXPECT_NE(WEXITSTATUS(status), 4) << text;
      struct stat info {};
      ASSERT_EQ(::lstat(here.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(info.st_uid, kNobody);
      EXPECT_EQ(info.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 4) << text;
      EXPECT_NE(text.find(shared + " " + c.says), std::string::npos) << text;
      EXPECT_NE(text.find("XDG_RUNTIME_DIR"), std::string::npos) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
  }
  ::close(program);
}

}  // namespace
}  // namespace tavolin
