// Where the help of the window leads. The help entries of the language file
// (34 for F1, 380 to 386 for the section links of the settings page) name
// either a page bundled with the program, relative to res/help/ beside it
// ("en/source.html"), or a web address ("https://..."): a text with a scheme
// stays an address, so a language file made by a user keeps its own help.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

struct HelpTarget {
  enum class Kind {
    kBundledPage,  // `text`: the full path of an existing page below res/help/
    kWebAddress,   // `text`: the address as the language file holds it
    kMissingPage,  // `text`: the path the page should have, or the entry as written
  };
  Kind kind = Kind::kMissingPage;
  std::string text;
};

// True when `entry` begins with a URL scheme ("https:", "file:", ...).
bool HasUrlScheme(std::string_view entry);

// The target of a help entry. A page name must be relative, end in ".html"
// and stay below res/help/ (no ".." part); anything else counts as missing.
HelpTarget ResolveHelp(std::string_view entry, std::string_view program_folder);

}  // namespace tavolin
