// The values the settings page shows for a project: one HTML text per value
// element, computed without touching the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/language_table.h"
#include "project/look_values.h"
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

// Language entries added for the opt-in page forms: what each switch's value
// cell shows when on and when off.
inline constexpr int kModernLookOnEntry = 652;
inline constexpr int kModernLookOffEntry = 653;
inline constexpr int kFilterSortOnEntry = 657;
inline constexpr int kFilterSortOffEntry = 658;
inline constexpr int kJsonListingOnEntry = 662;
inline constexpr int kJsonListingOffEntry = 663;
inline constexpr int kSearchOnEntry = 812;
inline constexpr int kSearchOffEntry = 813;

// The classic 65 value elements, the watch command line and the four switches
// of the page forms.
inline constexpr size_t kPageValueCount = 70;

// The table and name-column widths the page shows for an empty field are
// stored into the project ("100%", "auto"). Saved stays as it is: these are
// the values the project meant all along.
void StoreShownDefaults(CProject& project);

// The kPageValueCount values: the classic ones in page order, then the
// switches of the page forms (JSON, FILTER, MODERN). Texts from the project
// and from disk are HTML-escaped; coded values show their language text,
// escaped too; an empty pattern list shows its language text as it stands.
// `program_folder` ends with "/".
std::vector<PageValue> ProjectValues(const CProject& project, const CLanguageTable& lang,
                                     std::string_view program_folder);

}  // namespace tavolin
