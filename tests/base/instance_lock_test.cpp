#include "base/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

}  // namespace
}  // namespace tavolin
