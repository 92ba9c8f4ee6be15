// Shared pieces of the page tests: a project with the usual values, a
// reporter that records, file reading.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin::testing {

// The defaults of a new project with an English language file.
inline CProject DefaultProject() {
  CProject p;
  p.OUTPUT_TITLE = "index";
  p.OUTPUT_EXT = ".html";
  p.SOURCE_SUBFOLDER = "Y";
  p.SOURCE_SYSTEM = "N";
  p.TABLE_MODE = 0;
  p.TABLE_WIDTH = "100%";
  p.TABLE_ALIGN = "L";
  p.TABLE_WSIZE = "20%";
  p.TABLE_WFILE = "60%";
  p.TABLE_WDATE = "20%";
  // An empty width takes the custom column out of the table, so the order "SFDC" below gives rows
  // of size, name and date. A test that wants the fourth cell sets a width such as "10%".
  p.TABLE_WCUSTOM = "";
  p.TABLE_COLORDER = "SFDC";
  p.TABLE_SUMMARY = "Y";
  p.TABLE_HEADER = "Y";
  p.LINK_FILES = "Y";
  p.LINK_PREFIX = "./";
  p.LINK_HOME = "N";
  p.LINK_HOMEURL = "https://www.example.com/";
  p.LINK_TOP = "Y";
  p.LINK_UP = "Y";
  p.LINK_SPACES = "Y";
  p.LINK_FILENAMES = "O";
  p.LINK_LINKS = "O";
  // MaskDates knows just the shape that this code prints. A test that picks another format must
  // deal with the dates in its pages itself.
  p.MISC_DATEFORMAT = "2";
  p.MISC_CREATEDATE = "Y";
  p.MISC_SIZEUNIT = "KB";
  p.MISC_SIZETS = "P";
  p.MISC_FOLDERSIZE = "Y";
  p.TEXT_MAINTITLE = "My Files";
  p.TEXT_FOLDERTITLE = "Folder:";
  p.TEXT_HOME = "Home";
  p.TEXT_ROOT = "Top";
  p.TEXT_UP = "Up";
  p.TEXT_COLSIZE = "Size";
  p.TEXT_COLFILE = "Name";
  p.TEXT_COLDATE = "Date";
  p.TEXT_COLDESC = "Description";
  p.TEXT_TOTAL = "Total:";
  p.TEXT_IN = "in";
  p.TEXT_FILE = "files";
  p.CSS_EXTERN = "N";
  p.CSS_FONTSIZE = "10pt";
  p.CSS_FONTFAM = "Arial, sans-serif";
  p.CSS_GRIDNTH = "";
  p.CSS_LINES = "Y";
  p.CSS_FSCOLOR = "#808080";
  p.CSS_FLCOLOR = "#000080";
  p.CSS_LINKCOLOR = "#0000FF";
  p.CSS_HOVERCOLOR = "#FF0000";
  p.CSS_BACKCOLOR = "#FFFFFF";
  p.CSS_TEXTCOLOR = "#000000";
  p.CSS_LINECOLOR = "#C0C0C0";
  p.CSS_H1COLOR = "#000000";
  p.CSS_H2COLOR = "#000000";
  p.CSS_H3COLOR = "#808080";
  p.CSS_H1SIZE = "200%";
  p.CSS_H2SIZE = "150%";
  p.CSS_H3SIZE = "100%";
  return p;
}

class RecordingReporter : public RunReporter {
 public:
  RecordingReporter() = default;
  explicit RecordingReporter(FileErrorTexts texts) : RunReporter(std::move(texts)) {}
  void ShowError(std::string_view caption, std::string_view text) override {
    calls.emplace_back(std::string(caption), std::string(text));
  }
  // Caption and text of the errors shown, in the order they came. They are copied into strings
  // because the views handed to ShowError need not outlive the call.
  std::vector<std::pair<std::string, std::string>> calls;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // Without the error argument file_size would throw for a missing file. Here the buffer stays
  // empty instead, and the caller gets "" to compare with.
  std::string bytes(error ? 0 : static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Cuts the buffer to what read really delivered, so no filler zeros remain when less came than
  // the size promised.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// A page as text: byte-order mark dropped, CR LF as LF.
inline std::string ReadPage(const std::filesystem::path& path) {
  std::string text = ReadBytes(path);
  // A test of the mark or of the line ends must use ReadBytes, as both are gone from here on.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  ReplaceAll(text, "\r\n", "\n");
  return text;
}

// Dates of format code "2" replaced by DATE.
inline std::string MaskDates(const std::string& text) {
  // Built at the first call and kept, since compiling a regex is slow. "01.02.2024 03:04" becomes
  // DATE.
  static const std::regex kDate(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)");
  return std::regex_replace(text, kDate, "DATE");
}

}  // namespace tavolin::testing
