// File-type filters and addresses as the desktop dialogs and the browser take them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

// Converts a filter in the language-file form, description and patterns
// separated by "|" and the list ended by "||" ("Web pages (*.html;*.htm)|
// *.html;*.htm|All files (*.*)|*.*||"), into one name filter per pair as file
// dialogs take them ("Web pages (*.html *.htm)", "All files (*)"). "*.*"
// becomes "*", which on Linux also matches names without a dot. An empty part
// ends the list; a description without patterns is dropped.
std::vector<std::string> DialogNameFilters(std::string_view language_filter);

// True for an http or https address with a host, the only addresses the
// window hands to the browser.
bool IsWebAddress(std::string_view address);

}  // namespace tavolin
