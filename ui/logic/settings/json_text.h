// JSON text for the data the settings view hands to its fixed scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/settings/page_values.h"

namespace tavolin {

// [["id","html"],...]
std::string JsonOfValues(const std::vector<PageValue>& values);
// ["a","b",...]
std::string JsonOfStrings(const std::vector<std::string>& texts);

}  // namespace tavolin
