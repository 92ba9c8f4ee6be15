/*
 * Checks that the instance lock has one holder at a time, where its file lies, and that a request
 * to show the window travels over a socket beside it. All of it runs in one process, with separate
 * lock objects and a local listener playing the other program.
 */
#include "app/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "temp_folder.h"

namespace tavolin {
namespace {

TEST(InstanceLock, LockLiesInTheRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/test-user", 1);
  EXPECT_EQ(DefaultLockPath(), "/run/test-user/tavolin.lock");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = DefaultLockPath();  // the session's folder, or /tmp
  EXPECT_TRUE(fallback == "/run/user/" + std::to_string(getuid()) + "/tavolin.lock" ||
              fallback == "/tmp/tavolin-" + std::to_string(getuid()) + ".lock")
      << fallback;
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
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
    // An empty error text means that somebody else holds the lock. A real failure, as with the
    // symbolic link below, comes with a text.
    EXPECT_TRUE(second.error().empty());
  }
  // The block above has ended, so both earlier objects are destroyed and the lock must be free
  // again.
  InstanceLock third(path);
  EXPECT_TRUE(third.Acquire());
}

TEST(InstanceLock, SymbolicLinkIsRefused) {
  const TempFolder folder("tavolin-lock");
  const auto& dir = folder.Path();
  const auto target = dir / "elsewhere";
  // The target does not exist. An open that followed the link could create it, which the last
  // check would notice.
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

  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // The listening socket queues the connection, so the request can be sent before accept is called
  // in the same thread.
  EXPECT_TRUE(SendShowUiRequest(socket_path));
  const int peer = accept(listener, nullptr, nullptr);
  char buffer[32] = {};
  // Reading one byte less than the zeroed buffer holds keeps the text terminated.
  EXPECT_GT(read(peer, buffer, sizeof(buffer) - 1), 0);
  EXPECT_STREQ(buffer, "WM_KELO_SHOWUI\n");
  close(peer);
  close(listener);
}

}  // namespace
}  // namespace tavolin
