// The modern page form, a switch of the project (CSS_MODERN "Y"): pages that
// work on a phone and in the dark, with the language, column headers and
// folder paths that screen readers and people expect. With the switch off
// nothing here touches a page.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

struct CProject;

// Rules that follow the template's style sheet: readable greys, header cells,
// the narrow-screen layout, dark colours. Empty when the look is off. ASCII
// only, as the external style sheet is.
std::string ModernStyleSheet(const CProject& project);

// `lang` on the html element from the language in use (1 German, else
// English), the viewport and the colour schemes the page supports.
void AddModernHeadParts(std::string& head, int languageId);

// Header cells by cell (F, S, D, C): announced as column headers.
inline constexpr std::array<std::string_view, 4> kModernHeadOpenings{
    "<th scope=\"col\" class=\"col-file\">", "<th scope=\"col\" class=\"col-size\">",
    "<th scope=\"col\" class=\"col-date\">", "<th scope=\"col\" class=\"col-cust\">"};
inline constexpr std::string_view kModernHeadClosing = "</th>";

// Rows of a table body come in groups of this many; the browser lays out only
// the groups on screen.
inline constexpr size_t kRowsPerGroup = 250;

// The opening of a group of `rows` rows. Off screen a group keeps the room
// its rows are estimated to take (2.4em each, the style sheet's guess for a
// full group), so the scrollbar tells the page's true length.
std::string GroupOpening(size_t rows);

// The listing is the page's main landmark; the footer follows it.
inline constexpr std::string_view kModernBodyStart = "<body>\n<div class=\"kelo\">\n<main>\n";
inline constexpr std::string_view kModernMainEnd = "</main>\n";

// One step of a folder's path, from the top of the listing down; `text` is
// page text already.
struct PathStep {
  std::string href;
  std::string text;
};

// The folder path as links to each folder above ("A / B / C"); the last step,
// the folder itself, is plain text.
std::string ClickablePath(const std::vector<PathStep>& steps);

}  // namespace tavolin
