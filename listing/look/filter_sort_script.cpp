#include "listing/look/filter_sort_script.h"

#include "listing/look/page_files.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The page calls the script's function (res/page/filter-sort.js) with the
// texts of its language; everything else is the same on every page. With the
// modern look a table body comes in groups of rows (see modern_look.h); the
// script keeps each group's number of rows and hides a group whose rows are
// all filtered out.
constexpr std::string_view kScriptStart = "<script>\n";
constexpr std::string_view kEnglishTexts =
    "({filter: 'Filter', filterLabel: 'Filter names', sort: 'Sort by this column'});\n";
constexpr std::string_view kGermanTexts =
    "({filter: 'Filtern', filterLabel: 'Namen filtern', sort: 'Nach dieser Spalte sortieren'});\n";
constexpr std::string_view kScriptEnd = "</script>\n";

std::string MakeScript(std::string_view texts) {
  std::string script;
  const std::string_view body = page_files::kFilterSortJs;
  script.reserve(kScriptStart.size() + body.size() + texts.size() + kScriptEnd.size());
  script.append(kScriptStart).append(body).append(texts).append(kScriptEnd);
  return script;
}

}  // namespace

bool FilterSortOn(const CProject& project) { return project.TABLE_FILTER == "Y"; }

// The rules open on a line of their own after the style sheet before them
// (res/page/filter-sort.css): rows and groups the filter hides stay hidden
// whatever display the page's layout gives them.
std::string FilterSortStyleSheet(const CProject& project) {
  if (!FilterSortOn(project)) return {};
  std::string css = "\n";
  css += page_files::kFilterSortCss;
  return css;
}

std::string_view FilterSortScript(int languageId) {
  static const std::string english = MakeScript(kEnglishTexts);
  static const std::string german = MakeScript(kGermanTexts);
  return languageId == 1 ? german : english;
}

void AppendSortKeys(std::string& out, uint64_t size, int64_t modified) {
  out += " data-s=\"";
  out += std::to_string(size);
  out += "\" data-t=\"";
  out += std::to_string(modified);
  out += '"';
}

}  // namespace tavolin
