// Names folded for the search: lower case, accents removed, as the page
// scripts fold names and queries before they compare them.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

// `name` folded, as UTF-8. Bytes that are not UTF-8 become U+FFFD, one per
// ill-formed sequence, as the pages show them.
std::string FoldForSearch(std::string_view name);

// The same, as UTF-16 added to `out`: the form the script compares. Names of
// Latin letters are folded from a table, as fast as the index needs them.
void AppendFoldedUtf16(std::string_view name, std::u16string& out);

}  // namespace tavolin
