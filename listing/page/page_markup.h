// What every part of the page writer shares: the fixed markup around a page's
// body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace tavolin::page_markup {

constexpr std::string_view kBodyStart = "<body>\n<div class=\"kelo\">\n";
constexpr std::string_view kPageEnd = "</div>\n</body>\n</html>\n";
constexpr std::string_view kEmptyCell = "&nbsp;";

// Text as a page holds it, every "\n" as "\r\n".
inline std::string PageLines(std::string text) {
  ReplaceAll(text, "\n", "\r\n");
  return text;
}

}  // namespace tavolin::page_markup
