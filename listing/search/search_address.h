// Whether a project has the search over the whole listing, and where its
// files lie: what the pages and the search field's script need to name the
// index without making it.
#pragma once

#include <string>

namespace tavolin {

struct CProject;

bool SearchOn(const CProject& project);

// TITLE + ".search", percent-encoded where an address would misread it: the
// start of every index file's address, relative to the output folder.
std::string SearchIndexAddressStart(const CProject& project);

}  // namespace tavolin
