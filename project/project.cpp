/*
 * Fills a project record with its defaults, partly fixed and partly taken from the language table
 * by text number. LoadProject runs it before reading a file, so a kText key that is missing or
 * empty there keeps the value set here.
 */
#include "project/project.h"

#include "base/language_table.h"

namespace tavolin {

void ResetProject(CProject& project, const CLanguageTable& lang) {
  // Also clears FileName and FilePath, so a caller must set them afterwards, as LoadProject does.
  project = CProject{};  // empties every text and both lists
  project.Saved = 1;

  // SaveProject leaves an unused switch out of the file only when it equals "N"; an empty default
  // would be written.
  project.OUTPUT_JSON = "N";

  project.SOURCE_SUBFOLDER = "Y";
  project.SOURCE_SYSTEM = "N";

  project.TABLE_MODE = 0;
  project.TABLE_WIDTH = "100%";
  project.TABLE_ALIGN = "L";
  // Survives only without a project file: this width is read as kAlwaysSet, so a file lacking the
  // key empties it.
  project.TABLE_WSIZE = "20%";
  project.TABLE_WFILE = "60%";
  project.TABLE_WDATE = "20%";
  project.TABLE_COLORDER = "SFDC";
  project.TABLE_SUMMARY = "Y";
  project.TABLE_HEADER = "Y";
  project.TABLE_FILTER = "N";
  project.TABLE_SEARCH = "N";

  project.LINK_FILES = "Y";
  project.LINK_PREFIX = "./";
  project.LINK_HOME = "N";
  project.LINK_HOMEURL = "http://www.example.com/";
  project.LINK_TOP = lang.Text(330);
  project.LINK_UP = lang.Text(331);
  project.LINK_SPACES = "Y";
  project.LINK_FILENAMES = "O";
  project.LINK_LINKS = "O";

  project.MISC_DATEFORMAT = lang.Text(318);
  project.MISC_CREATEDATE = "Y";
  project.MISC_SIZEUNIT = "KB";
  project.MISC_SIZETS = lang.Text(328);
  project.MISC_FOLDERSIZE = "Y";

  project.TEXT_MAINTITLE = lang.Text(300);
  project.TEXT_FOLDERTITLE = lang.Text(301);
  project.TEXT_HOME = lang.Text(302);
  project.TEXT_ROOT = lang.Text(329);
  project.TEXT_UP = lang.Text(303);
  project.TEXT_COLSIZE = lang.Text(304);
  project.TEXT_COLFILE = lang.Text(305);
  project.TEXT_COLDATE = lang.Text(306);
  project.TEXT_COLDESC = lang.Text(307);
  project.TEXT_TOTAL = lang.Text(308);
  project.TEXT_IN = lang.Text(309);
  project.TEXT_FILE = lang.Text(310);

  project.CSS_EXTERN = "N";
  project.CSS_FONTSIZE = lang.Text(312);
  project.CSS_FONTFAM = lang.Text(311);
  project.CSS_GRIDNTH = lang.Text(317);
  project.CSS_LINES = "Y";
  project.CSS_FSCOLOR = lang.Text(316);
  project.CSS_FLCOLOR = lang.Text(315);
  project.CSS_LINKCOLOR = lang.Text(313);
  project.CSS_HOVERCOLOR = lang.Text(314);
  project.CSS_BACKCOLOR = lang.Text(319);
  project.CSS_TEXTCOLOR = lang.Text(320);
  project.CSS_LINECOLOR = lang.Text(321);
  // Heading colours and sizes alternate in the table: 322 is the H1 colour, 323 its size, 324 the
  // H2 colour.
  project.CSS_H1COLOR = lang.Text(322);
  project.CSS_H2COLOR = lang.Text(324);
  project.CSS_H3COLOR = lang.Text(326);
  project.CSS_H1SIZE = lang.Text(323);
  project.CSS_H2SIZE = lang.Text(325);
  project.CSS_H3SIZE = lang.Text(327);
  project.CSS_MODERN = "N";
}

}  // namespace tavolin
