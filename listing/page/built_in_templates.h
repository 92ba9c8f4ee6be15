// Text templates compiled into the program (res/templates/<number>.txt).
#pragma once

#include <string_view>

namespace tavolin {

// The template's raw text, markers included; empty for an unknown number.
std::string_view BuiltInTemplate(int number);

}  // namespace tavolin
