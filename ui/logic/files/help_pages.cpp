/*
 * Decides what a help entry leads to. ResolveHelp first looks for a scheme, then has IsPageName
 * check the name, and asks the file system last. That order matters: a refused name is never
 * joined to the program folder or looked up on disk.
 */
#include "ui/logic/files/help_pages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.h"

namespace tavolin {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSchemeCharacter(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A page name that cannot leave res/help/ and names a web page.
bool IsPageName(std::string_view name) {
  if (name.empty() || name.front() == '/' || !name.ends_with(".html")) return false;
  size_t start = 0;
  // Whole parts between slashes are compared, so "a/../b.html" is refused while "a..b.html"
  // passes.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  // File system calls end a path at a NUL, so the name looked up would no longer be the one that
  // ends in ".html".
  return name.find('\0') == std::string_view::npos;
}

}  // namespace

bool HasUrlScheme(std::string_view entry) {
  if (entry.empty() || !IsAsciiLetter(entry.front())) return false;
  for (size_t i = 1; i < entry.size(); ++i) {
    if (entry[i] == ':') return true;
    // "en/source.html" ends here at its "/", so a relative page name has no scheme.
    if (!IsSchemeCharacter(entry[i])) return false;
  }
  return false;
}

HelpTarget ResolveHelp(std::string_view entry, std::string_view program_folder) {
  using Kind = HelpTarget::Kind;
  const std::string text = Trim(entry);
  if (HasUrlScheme(text)) return {Kind::kWebAddress, text};
  if (!IsPageName(text)) return {Kind::kMissingPage, text};
  std::string path = std::string(program_folder) + "res/help/" + text;
  std::error_code error;
  // With the error code a failed lookup gives false instead of throwing, and the page counts as
  // missing.
  const bool exists = std::filesystem::is_regular_file(path, error);
  return {exists ? Kind::kBundledPage : Kind::kMissingPage, std::move(path)};
}

}  // namespace tavolin
