// The settings page in the HTML view: built from the template and the
// language texts when the whole project changes, values written when fields
// change.
#pragma once

#include "app/app_settings.h"
#include "base/language_table.h"

namespace tavolin {

class CExplorer1;

// Composes the page with the project's values in it and shows it. The shown
// defaults of empty width fields are stored into the project.
void WriteSettingsPage(CExplorer1& view, CAppSettings& settings, const CLanguageTable& lang);

// Writes the project's current values into the page, as soon as it has loaded.
void WriteProjectValues(CExplorer1& view, CAppSettings& settings, const CLanguageTable& lang);

}  // namespace tavolin
