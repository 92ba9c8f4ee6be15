// The search field of every page when the project's search is on
// (TABLE_SEARCH "Y"): one script beside the main page, named by each page,
// makes a labelled search box above the listing that finds files and folders
// of the whole tree in the index beside the main page (search_index.h).
// Nothing of the index loads before the box has the focus; with scripts off
// the page is complete without it.
#pragma once

#include <string>

namespace tavolin {

struct CProject;

// Rules of the search box and its results; empty when the switch is off.
std::string SearchStyleSheet(const CProject& project);

// The script file TITLE.search-ui.js, with its texts in the language in use
// (1 German, else English).
std::string SearchScriptFile(const CProject& project, int languageId);

// The element that runs it, written before the end of each page: after the
// page is read, so the page paints as soon as without it.
std::string SearchScriptElement(const CProject& project);

}  // namespace tavolin
