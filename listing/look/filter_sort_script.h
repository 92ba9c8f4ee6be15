// Finding a file on a big page, a switch of the project (TABLE_FILTER "Y"):
// a filter box that narrows the rows as one types and column headers that
// sort. One small script written into each page: no other file, no network,
// works from file://. Without scripts the page is complete as it stands; the
// box and the sort buttons exist only when the script runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavolin {

struct CProject;

bool FilterSortOn(const CProject& project);

// Rules for the filter box and the sort buttons; empty when the switch is off.
// ASCII only.
std::string FilterSortStyleSheet(const CProject& project);

// The script element, written before the end of each page, with its texts in
// the language in use (1 German, else English).
std::string_view FilterSortScript(int languageId);

// The sort keys of a folder or file row as attributes of its <tr>: bytes and
// seconds since 1970, so sorting does not depend on how they are shown.
void AppendSortKeys(std::string& out, uint64_t size, int64_t modified);

}  // namespace tavolin
