/*
 * Turns the filter text of a language file into dialog filters and tests whether an address is a
 * web address. DialogNameFilters cuts the text with ListParts, takes the parts in pairs and
 * rebuilds each pair from BareDescription and DialogPatterns. The helpers pass views into the
 * caller's text; the returned filters are strings of their own. IsWebAddress works alone and
 * shares no state with the filters.
 */
#include "ui/logic/files/file_filter.h"

#include "base/text.h"

namespace tavolin {
namespace {

std::vector<std::string_view> SplitNonEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // With "<=" a separator at the very end gives one more, empty part, which is dropped below. The
  // start never passes the size inside the loop, so substr cannot throw.
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = TrimView(text.substr(start, end - start));
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// "*.html;*.htm" -> "*.html *.htm"; "*.*" -> "*".
std::string DialogPatterns(std::string_view patterns) {
  std::string out;
  for (std::string_view pattern : SplitNonEmpty(patterns, ';')) {
    if (pattern == "*.*") pattern = "*";
    if (!out.empty()) out += ' ';
    out += pattern;
  }
  return out;
}

// The description without a trailing "(...)", which the dialog's own form replaces.
std::string_view BareDescription(std::string_view description) {
  if (description.ends_with(')')) {
    // Searching from the end removes only the last group: "Pages (old) (*.htm)" becomes "Pages
    // (old)".
    const size_t open = description.rfind('(');
    if (open != std::string_view::npos) return TrimView(description.substr(0, open));
  }
  return description;
}

// The parts before the first empty one: "||" ends the list.
std::vector<std::string_view> ListParts(std::string_view filter) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t end = filter.find('|', start);
    if (end == std::string_view::npos) end = filter.size();
    const std::string_view part = TrimView(filter.substr(start, end - start));
    if (part.empty()) break;
    parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<std::string> DialogNameFilters(std::string_view language_filter) {
  const std::vector<std::string_view> parts = ListParts(language_filter);
  std::vector<std::string> filters;
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list. A last
  // description without a partner is skipped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string patterns = DialogPatterns(parts[i + 1]);
    if (patterns.empty()) continue;
    std::string description(BareDescription(parts[i]));
    if (description.empty()) {
      filters.push_back(patterns);
    } else {
      filters.push_back(description + " (" + patterns + ")");
    }
  }
  return filters;
}

bool IsWebAddress(std::string_view address) {
  for (const std::string_view scheme :
       {std::string_view("http://"), std::string_view("https://")}) {
    if (address.size() <= scheme.size() || AsciiLower(address.substr(0, scheme.size())) != scheme) {
      continue;
    }
    const std::string_view rest = address.substr(scheme.size());
    const size_t host_end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, host_end);
    if (authority.empty()) return false;
    for (const char c : address) {
      // Blanks and control characters would let the browser read the address
      // differently from what was checked here.
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    }
    return true;
  }
  return false;
}

}  // namespace tavolin
