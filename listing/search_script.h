// The search field of every page when the project's search is on
// (TABLE_SEARCH "Y"): one script written into each page makes a labelled
// search box above the listing that finds files and folders of the whole
// tree in the index beside the main page (search_index.h). Nothing of the
// index loads before the box has the focus; with scripts off the page is
// complete without it.
#pragma once

#include <string>

namespace tavolin {

struct CProject;

// Rules of the search box and its results; empty when the switch is off.
std::string SearchStyleSheet(const CProject& project);

// The script element, written before the end of each page, with its texts in
// the language in use (1 German, else English).
std::string SearchScript(const CProject& project, int languageId);

}  // namespace tavolin
