// JSON text for the data the settings view hands to its fixed scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/page_values.h"

namespace tavolin {

// `text` as a JSON string literal, quotes included: the quote, the backslash,
// control characters and U+2028/U+2029 are escaped; everything else is
// copied, so the result is as long as the input plus its escapes.
void AppendJsonString(std::string& out, std::string_view text);

// [["id","html"],...]
std::string JsonOfValues(const std::vector<PageValue>& values);
// ["a","b",...]
std::string JsonOfStrings(const std::vector<std::string>& texts);

}  // namespace tavolin
