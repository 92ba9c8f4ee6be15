// Values of the project as the look of the pages reads them.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

struct CProject;

// The modern page form, a switch of the project (CSS_MODERN "Y").
bool ModernLookOn(const CProject& project);

// A project value for the style sheet; one that could end its declaration,
// its rule or the style element is left out (the declaration is then empty,
// and browsers skip it).
std::string_view StyleValue(const std::string& value);

}  // namespace tavolin
