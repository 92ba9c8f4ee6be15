// The project record: everything about one listing. Field names follow the
// project file: key KEY of section [SECTION] is the member SECTION_KEY.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavolin {

class CLanguageTable;

struct CProject {
  std::string FileName;  // name part of the project file; "RUN" in a silent run
  std::string FilePath;  // full path of the project file
  uint8_t Saved = 0;     // 1 = no unsaved changes

  std::string OUTPUT_TITLE;   // base name of the main page, e.g. index
  std::string OUTPUT_EXT;     // extension with its dot, e.g. .html
  std::string OUTPUT_FOLDER;  // ends with "/"
  std::string OUTPUT_JSON;    // "Y" = a machine-readable listing beside the main page

  std::string SOURCE_FOLDER;  // ends with "/"
  std::string SOURCE_SUBFOLDER;
  std::vector<std::string> SOURCE_INCLUDES;  // name fragments, lower case
  std::vector<std::string> SOURCE_EXCLUDES;  // path fragments, lower case
  std::string SOURCE_SYSTEM;

  int32_t TABLE_MODE = 0;  // 0..3, see the page writer
  std::string TABLE_WIDTH;
  std::string TABLE_ALIGN;
  std::string TABLE_WSIZE;
  std::string TABLE_WFILE;
  std::string TABLE_WDATE;
  std::string TABLE_WCUSTOM;
  std::string TABLE_COLORDER;
  std::string TABLE_SUMMARY;
  std::string TABLE_HEADER;
  std::string TABLE_FILTER;  // "Y" = a filter box and sortable columns (one inline script)
  std::string TABLE_SEARCH;  // "Y" = a search over the whole listing (index files beside the main page)

  std::string LINK_FILES;
  std::string LINK_PREFIX;
  std::string LINK_HOME;
  std::string LINK_HOMEURL;
  std::string LINK_TOP;
  std::string LINK_UP;
  std::string LINK_SPACES;
  std::string LINK_FILENAMES;
  std::string LINK_LINKS;

  std::string MISC_DATEFORMAT;
  std::string MISC_CREATEDATE;
  std::string MISC_SIZEUNIT;
  std::string MISC_SIZETS;
  std::string MISC_FOLDERSIZE;

  std::string TEXT_MAINTITLE;
  std::string TEXT_FOLDERTITLE;
  std::string TEXT_HOME;
  std::string TEXT_ROOT;
  std::string TEXT_UP;
  std::string TEXT_COLSIZE;
  std::string TEXT_COLFILE;
  std::string TEXT_COLDATE;
  std::string TEXT_COLDESC;
  std::string TEXT_TOTAL;
  std::string TEXT_IN;
  std::string TEXT_FILE;

  std::string CSS_EXTERN;
  std::string CSS_FONTSIZE;
  std::string CSS_FONTFAM;
  std::string CSS_GRIDNTH;
  std::string CSS_LINES;
  std::string CSS_FSCOLOR;
  std::string CSS_FLCOLOR;
  std::string CSS_LINKCOLOR;
  std::string CSS_HOVERCOLOR;
  std::string CSS_BACKCOLOR;
  std::string CSS_TEXTCOLOR;
  std::string CSS_LINECOLOR;
  std::string CSS_H1COLOR;
  std::string CSS_H2COLOR;
  std::string CSS_H3COLOR;
  std::string CSS_H1SIZE;
  std::string CSS_H2SIZE;
  std::string CSS_H3SIZE;
  std::string CSS_MODERN;  // "Y" = phone layout, dark mode, accessible markup, breadcrumbs

  std::string SORT_FOLDERS;
  std::string SORT_FILES;

  bool operator==(const CProject&) const = default;
};

// Sets every field to its default; language-dependent defaults come from `lang`.
void ResetProject(CProject& project, const CLanguageTable& lang);

}  // namespace tavolin
