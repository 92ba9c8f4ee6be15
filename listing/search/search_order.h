// The order of the search's results: natural order of the folded names,
// where a run of digits counts as its number ("file 9" before "file 10").
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tavolin {

// The key of natural order, added to `out`: the folded name with every run
// of digits written as its length (a letter) and its digits without leading
// zeros. `folded` is room for the folded name.
void AppendSortKey(std::string_view name, std::u16string& folded, std::u16string& out);

// How the keys of two names compare, each followed by "/" when its flag is
// set, worked out from the bytes without folding while the names are ASCII
// up to where their keys differ; nullopt when a byte beyond ASCII comes
// first, whose fold may be more than one character or none.
std::optional<std::strong_ordering> CompareAsciiSortKeys(std::string_view a, bool slashA,
                                                         std::string_view b, bool slashB);

}  // namespace tavolin
