// The settings page: the built-in page template with the language texts put
// in, and the project's values written into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/language_table.h"
#include "ui/logic/settings/page_values.h"

namespace tavolin {

// Template 217 with every "#NAME#" placeholder replaced: the help pictures'
// folder by the file address of `program_folder`, the project-file label by
// its escaped language text, every other placeholder by its language text as
// it stands (language texts may carry markup), in a fixed order, so that a
// language text holding a later placeholder is replaced too. A content policy
// first in the head forbids scripts, frames and loads other than pictures.
//
// For assistive technology every command link is named by what it does to
// which setting ("Edit: Width of the size column") and every help link by its
// section ("Help: Source"); section titles are headings, the header cells
// column headers and the labels row headers.
std::string ComposeSettingsPage(const CLanguageTable& lang, std::string_view program_folder);

// A language text without its markup and with the common character
// references resolved: what a screen reader or a message box should say.
std::string PlainText(std::string_view html);

// Writes each value's HTML into the element with its id, where the composed
// page still holds the element's initial non-breaking space. An id the page
// lacks is skipped.
void FillPageValues(std::string& page, const std::vector<PageValue>& values);

}  // namespace tavolin
