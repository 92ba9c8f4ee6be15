/*
 * Checks how a link address from the settings page is turned into a command name, and that near
 * misses give no command. The first test builds an address for each known name and expects that
 * name back. The parameterised cases then vary one address part at a time, such as scheme, host,
 * port, path or query.
 */
#include "ui/logic/settings/command_address.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavolin {
namespace {

TEST(CommandAddress, EveryNameIsRecognisedInItsPageForm) {
  std::set<std::string_view> seen;
  for (const std::string_view name : CommandNames()) {
    EXPECT_TRUE(seen.insert(name).second) << name;
    const std::string address = "http://tavolin.invalid/" + std::string(name);
    EXPECT_EQ(CommandOfAddress(address), name) << address;
  }
  // A set holds each name once, so this counts distinct names. It has to be raised when a command
  // is added.
  EXPECT_EQ(seen.size(), 71u);  // the classic 68 and the three page-form switches
}

struct AddressCase {
  const char* address;
  const char* command;  // nullptr: no command
};

class CommandAddressCases : public testing::TestWithParam<AddressCase> {};

TEST_P(CommandAddressCases, OnlyTheExactFormIsACommand) {
  const auto& c = GetParam();
  const auto command = CommandOfAddress(c.address);
  // The null check comes first because a string_view must not be built from a null pointer.
  if (c.command == nullptr) {
    EXPECT_FALSE(command.has_value()) << c.address;
  } else {
    // An empty optional compares unequal to any name, so a missing command fails here without
    // being dereferenced.
    EXPECT_EQ(command, std::string_view(c.command)) << c.address;
  }
}

// The whole address has to match, not a part of it: helpme10 begins with helpme1, and several
// others contain a valid address further in.
INSTANTIATE_TEST_SUITE_P(
    Addresses, CommandAddressCases,
    testing::Values(
        AddressCase{"http://tavolin.invalid/wfile", "wfile"},
        // Browsers hand scheme and host over in lower case; either case is the same address.
        AddressCase{"HTTP://Tavolin.Invalid/mode", "mode"},
        AddressCase{"http://tavolin.invalid/Mode", nullptr},
        AddressCase{"http://tavolin.invalid/unknown", nullptr},
        AddressCase{"http://tavolin.invalid/", nullptr},
        AddressCase{"http://tavolin.invalid", nullptr},
        AddressCase{"https://tavolin.invalid/wfile", nullptr},
        AddressCase{"http://tavolin.invalid/wfile/", nullptr},
        AddressCase{"http://tavolin.invalid/wfile?x=1", nullptr},
        AddressCase{"http://tavolin.invalid/wfile#top", nullptr},
        AddressCase{"http://tavolin.invalid/sub/wfile", nullptr},
        AddressCase{"http://tavolin.invalid:80/wfile", nullptr},
        AddressCase{"http://user@tavolin.invalid/wfile", nullptr},
        AddressCase{"http://tavolin.invalid.example.com/wfile", nullptr},
        AddressCase{"http://evil.example/tavolin.invalid/wfile", nullptr},
        AddressCase{"https://x.example/?u=http://tavolin.invalid/wfile", nullptr},
        AddressCase{"http://x.example/http://tavolin.invalid/wfile", nullptr},
        AddressCase{" http://tavolin.invalid/wfile", nullptr},
        AddressCase{"http://tavolin.invalid/helpme10", nullptr},
        AddressCase{"file:///opt/tavolin/res/keloload.html", nullptr}, AddressCase{"", nullptr}));

}  // namespace
}  // namespace tavolin
