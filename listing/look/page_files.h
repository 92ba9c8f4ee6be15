// The pages' own scripts and style sheets: the files of res/page/, built into
// the program byte for byte (CMake writes them into generated/page_files.cpp
// as kNameExt: filter-sort.js is kFilterSortJs). Every page carries these
// bytes as they are, comments included, so a file there is edited as page
// text; the test PageScriptTexts pins what the pages get.
#pragma once

#include <string_view>

namespace tavolin::page_files {

// The filter box and the sort buttons (filter_sort_script.h): the script's
// function, which the page calls with its language's texts, and its rules.
extern const std::string_view kFilterSortJs;
extern const std::string_view kFilterSortCss;

// The search field (search_script.h): the function the script file calls
// with its texts and the start of the index's address, and its rules.
extern const std::string_view kSearchJs;
extern const std::string_view kSearchCss;

// The modern look's rules that take no project value (modern_look.h): text
// links and wrapping with the row layout, then the narrow-screen and the dark
// blocks, each closed; the project's rules go last inside them.
extern const std::string_view kModernCss;
extern const std::string_view kModernNarrowCss;
extern const std::string_view kModernDarkCss;
// The stripes of the dark colours, a rule inside the dark block.
extern const std::string_view kModernDarkStripesCss;

}  // namespace tavolin::page_files
