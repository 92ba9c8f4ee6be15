// The values the settings page shows for a project: one HTML text per value
// element, computed without touching the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/language_table.h"
#include "project/project.h"

namespace tavolin {

struct PageValue {
  std::string id;    // element id on the page
  std::string html;  // the element's new content
  bool operator==(const PageValue&) const = default;
};

// Language entry added for the unattended command line: how to write "%" in a
// crontab line.
inline constexpr int kCrontabPercentNote = 640;

// The table and name-column widths the page shows for an empty field are
// stored into the project ("100%", "auto"). Saved stays as it is: these are
// the values the project meant all along.
void StoreShownDefaults(CProject& project);

// The 65 values in page order. Texts from the project and from disk are
// HTML-escaped; coded values show their language text, escaped too; an empty
// pattern list shows its language text as it stands. `program_folder` ends
// with "/".
std::vector<PageValue> ProjectValues(const CProject& project, const CLanguageTable& lang,
                                     std::string_view program_folder);

}  // namespace tavolin
