// File addresses for local paths, as a browser takes them.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

// "file://" followed by the absolute `path` with every byte percent-encoded
// except the unreserved characters and "/", so that blanks, "#", "?", "%",
// quotes and non-ASCII names survive inside an attribute and as an address.
std::string FileUrlOf(std::string_view path);

}  // namespace tavolin
