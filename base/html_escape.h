// Escaping of text placed into HTML element content and attribute values.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

// "&", "<", ">" and the double quote become entities; nothing else changes.
std::string HtmlEscape(std::string_view text);

// Appends the escaped text to `out` without a temporary string.
void AppendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace tavolin
