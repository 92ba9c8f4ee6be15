/*
 * Answers from the project's fields alone; any switch value but an exact "Y", even "y", leaves the
 * search off.
 */
#include "listing/search/search_address.h"

#include "base/text.h"
#include "listing/links.h"
#include "project/project.h"

namespace tavolin {

bool SearchOn(const CProject& project) { return project.TABLE_SEARCH == "Y"; }

std::string SearchIndexAddressStart(const CProject& project) {
  std::string out;
  AppendNameAddress(out, project.OUTPUT_TITLE + ".search", LetterCase::Keep, true);
  // Callers get a plain address, not markup, so they must escape it themselves for HTML.
  ReplaceAll(out, "&amp;", "&");
  return out;
}

}  // namespace tavolin
