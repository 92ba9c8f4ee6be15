#include "ui/web/settings_page_view.h"

#include <string>
#include <utility>
#include <vector>

#include "ui/web/html_view.h"
#include "ui/logic/settings/page_values.h"
#include "ui/logic/settings/settings_page.h"

namespace tavolin {
namespace {

std::vector<PageValue> CurrentValues(CAppSettings& settings, const CLanguageTable& lang) {
  StoreShownDefaults(settings.Project);
  return ProjectValues(settings.Project, lang, settings.ProgramFolder);
}

}  // namespace

void WriteSettingsPage(CExplorer1& view, CAppSettings& settings, const CLanguageTable& lang) {
  const std::string page = ComposeSettingsPage(lang, settings.ProgramFolder);
  std::vector<PageValue> values = CurrentValues(settings, lang);
  // With the values in its text the page appears complete at once; a page
  // too large for that gets them from the script alone.
  size_t size = page.size();
  for (const PageValue& value : values) size += value.html.size();
  bool written = false;
  if (size <= CExplorer1::kLargestDocument) {
    std::string filled = page;
    FillPageValues(filled, values);
    written = view.WriteDocument(filled, settings.ProgramFolder, values);
  }
  if (!written) view.WriteDocument(page, settings.ProgramFolder);
  view.SetElementsHtml(std::move(values));
}

void WriteProjectValues(CExplorer1& view, CAppSettings& settings, const CLanguageTable& lang) {
  view.SetElementsHtml(CurrentValues(settings, lang));
}

}  // namespace tavolin
