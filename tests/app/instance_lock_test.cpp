#include "app/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace tavolin {
namespace {

std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() /
             ("tavolin-lock-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(InstanceLock, SecondHolderIsTurnedAwayUntilTheFirstEnds) {
  const auto dir = TempDir();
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
  std::filesystem::remove_all(dir);
}

TEST(InstanceLock, SymbolicLinkIsRefused) {
  const auto dir = TempDir();
  const auto target = dir / "elsewhere";
  std::filesystem::create_symlink(target, dir / "tavolin.lock");
  InstanceLock lock((dir / "tavolin.lock").string());
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(lock.error().empty());
  EXPECT_FALSE(std::filesystem::exists(target));
  std::filesystem::remove_all(dir);
}

TEST(InstanceLock, ShowUiRequestReachesAListener) {
  const auto dir = TempDir();
  const std::string socket_path = ShowUiSocketPath((dir / "tavolin.lock").string());
  EXPECT_EQ(socket_path, (dir / "tavolin.sock").string());
  EXPECT_FALSE(SendShowUiRequest(socket_path));  // nobody listens: no error, nothing happens

  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  EXPECT_TRUE(SendShowUiRequest(socket_path));
  const int peer = accept(listener, nullptr, nullptr);
  char buffer[32] = {};
  EXPECT_GT(read(peer, buffer, sizeof(buffer) - 1), 0);
  EXPECT_STREQ(buffer, "WM_KELO_SHOWUI\n");
  close(peer);
  close(listener);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavolin
