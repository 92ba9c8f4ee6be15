#include "listing/search/search_script.h"

#include "base/json_string.h"
#include "listing/links.h"
#include "listing/look/page_files.h"
#include "listing/search/search_address.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The script file calls the function of res/page/search.js with the texts of
// its language and the start of the index's address.
constexpr std::string_view kEnglishTexts =
    "({label: 'Search all folders', placeholder: 'Name or part of a name', results: 'Search "
    "results', searching: 'Searching\\u2026', none: 'Nothing found', all: '%1 found', some: '%1 "
    "found, first %2 shown', more: 'Show %1 more', missing: 'The search index is missing: run the "
    "listing again.'}, ";
constexpr std::string_view kGermanTexts =
    "({label: 'In allen Ordnern suchen', placeholder: 'Name oder Teil eines Namens', results: "
    "'Suchergebnisse', searching: 'Suche l\\u00e4uft\\u2026', none: 'Nichts gefunden', all: '%1 "
    "gefunden', some: '%1 gefunden, die ersten %2 angezeigt', more: '%1 weitere zeigen', missing: "
    "'Der Suchindex fehlt: bitte die Liste neu erstellen.'}, ";
constexpr std::string_view kScriptEnd = ");\n";

}  // namespace

// The rules open on a line of their own after the style sheet before them
// (res/page/search.css): the search stands apart from the table's filter, its
// own box above the first heading, with a visible label, its results in a
// list of their own.
std::string SearchStyleSheet(const CProject& project) {
  if (!SearchOn(project)) return {};
  std::string css = "\n";
  css += page_files::kSearchCss;
  return css;
}

std::string SearchScriptFile(const CProject& project, int languageId) {
  std::string script;
  script.reserve(page_files::kSearchJs.size() + 512);
  script.append(page_files::kSearchJs);
  script.append(languageId == 1 ? kGermanTexts : kEnglishTexts);
  AppendJsonString(script, SearchIndexAddressStart(project), JsonForm::kInPage);
  script.append(kScriptEnd);
  return script;
}

std::string SearchScriptElement(const CProject& project) {
  std::string element = "<script src=\"";
  AppendNameAddress(element, project.OUTPUT_TITLE + ".search-ui.js", LetterCase::Keep, true);
  element += "\" defer></script>\n";
  return element;
}

}  // namespace tavolin
