// Addresses of the settings page's command links ("http://tavolin.invalid/mode").
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tavolin {

// A host under a reserved top-level domain, so a command address can never
// reach a real server even if a navigation to it slipped through.
inline constexpr std::string_view kCommandHost = "tavolin.invalid";

// The names of all command links, each appearing once.
std::span<const std::string_view> CommandNames();

// The command an address names: only "http://" + kCommandHost + "/" + name
// for a known name, with nothing before or after. Scheme and host are compared
// without regard to ASCII case, as browsers normalise them; the path exactly.
// Anything else, including an address that merely carries a command address in
// its query, is no command.
std::optional<std::string_view> CommandOfAddress(std::string_view address);

}  // namespace tavolin
