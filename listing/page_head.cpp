/*
 * Builds the opening of an HTML page, up to the end of its head element, and the style sheet that
 * belongs to it. The style sheet is filled in once, from a text template and the project's
 * settings, when a PageHead is constructed. Each page head then either carries that text inline or
 * links to a CSS file, which the first such head writes as a side effect. A failed write is
 * reported and remembered, while the head is returned all the same.
 */
#include "listing/page_head.h"

#include <algorithm>
#include <fstream>

#include "app/text.h"
#include "listing/filter_sort_script.h"
#include "listing/html_escape.h"
#include "listing/modern_look.h"
#include "listing/text_template.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr int kStyleSheetTemplate = 223;

// Margins in CSS shorthand: auto on both sides centres the table, auto on the left alone pushes it
// to the right edge, and any other code leaves it at the left.
std::string_view AlignMargin(const std::string& align) {
  if (align == "C") return "0 auto";
  if (align == "R") return "0 0 0 auto";
  return "0";
}

std::string OrZero(const std::string& width) { return width.empty() ? "0" : width; }

// Yields the whole rule, not just a colour, so that an empty colour leaves no rule behind. Rows
// are counted afresh in each tbody, so the second, fourth and so on of every group are tinted.
std::string GridRule(const std::string& color) {
  if (color.empty()) return {};
  return ".kelo table>tbody>tr:nth-child(even)\n{\n\tbackground-color: " + color + ";\n}\n";
}

}  // namespace

std::string StyleSheetText(const CProject& p) {
  std::string css = LoadTextTemplate(kStyleSheetTemplate);
  // The order matters: LINES brings in a LINECOLOR placeholder filled later.
  ReplaceAll(css, "##CSS##FONTFAM##", p.CSS_FONTFAM);
  ReplaceAll(css, "##CSS##FONTSIZE##", p.CSS_FONTSIZE);
  ReplaceAll(css, "##CSS##TABLEWIDTH##", p.TABLE_WIDTH);
  ReplaceAll(css, "##CSS##ALIGN##", AlignMargin(p.TABLE_ALIGN));
  ReplaceAll(css, "##CSS##NTHTRGRID##", GridRule(p.CSS_GRIDNTH));
  ReplaceAll(css, "##CSS##LINES##",
             p.CSS_LINES == "Y" ? "\n\tborder-bottom: 1px solid ##CSS##LINECOLOR##;" : "");
  ReplaceAll(css, "##CSS##LINKCOLOR##", p.CSS_LINKCOLOR);
  ReplaceAll(css, "##CSS##HOVERCOLOR##", p.CSS_HOVERCOLOR);
  ReplaceAll(css, "##CSS##FLCOLOR##", p.CSS_FLCOLOR);
  ReplaceAll(css, "##CSS##FSCOLOR##", p.CSS_FSCOLOR);
  ReplaceAll(css, "##CSS##COLFILE##", OrZero(p.TABLE_WFILE));
  ReplaceAll(css, "##CSS##COLSIZE##", OrZero(p.TABLE_WSIZE));
  ReplaceAll(css, "##CSS##COLDATE##", OrZero(p.TABLE_WDATE));
  ReplaceAll(css, "##CSS##COLCUST##", OrZero(p.TABLE_WCUSTOM));
  ReplaceAll(css, "##CSS##TEXTCOLOR##", p.CSS_TEXTCOLOR);
  ReplaceAll(css, "##CSS##BACKCOLOR##", p.CSS_BACKCOLOR);
  ReplaceAll(css, "##CSS##LINECOLOR##", p.CSS_LINECOLOR);
  ReplaceAll(css, "##CSS##H1COLOR##", p.CSS_H1COLOR);
  ReplaceAll(css, "##CSS##H1SIZE##", p.CSS_H1SIZE);
  ReplaceAll(css, "##CSS##H2COLOR##", p.CSS_H2COLOR);
  ReplaceAll(css, "##CSS##H2SIZE##", p.CSS_H2SIZE);
  ReplaceAll(css, "##CSS##H3COLOR##", p.CSS_H3COLOR);
  ReplaceAll(css, "##CSS##H3SIZE##", p.CSS_H3SIZE);
  css += ModernStyleSheet(p);
  css += FilterSortStyleSheet(p);
  return css;
}

// Expects bare LF line ends; a CR LF would come out with two CRs. An "é", two bytes in UTF-8,
// becomes a single "?".
std::string StyleSheetFileText(std::string_view styleSheet) {
  std::string out;
  out.reserve(styleSheet.size() + styleSheet.size() / 16);
  while (!styleSheet.empty()) {
    const auto c = static_cast<unsigned char>(styleSheet.front());
    size_t consumed = 1;
    if (c == '\n') {
      out += "\r\n";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // One "?" per character, as a conversion to US-ASCII would give.
      bool valid = false;
      const size_t length = Utf8SequenceAt(styleSheet, valid);
      // A broken sequence moves on by one byte, so the loop advances and each stray byte gives its
      // own "?".
      consumed = valid ? length : 1;
      out += '?';
    }
    styleSheet.remove_prefix(consumed);
  }
  return out;
}

PageHead::PageHead(const CProject& project, RunReporter& reporter)
    : project_(project), reporter_(reporter), styleSheet_(StyleSheetText(project)) {}

std::string PageHead::MakePageHead(std::string_view title, std::string_view base) {
  std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n"
      "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
      "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n";
  // The base is inserted as given, unlike the title, so it has to arrive ready for use in an
  // attribute.
  if (!base.empty()) {
    head += "<base href=\"";
    head += base;
    head += "\">\n";
  }
  head += "<title>";
  AppendHtmlEscaped(head, title);
  head += "</title>\n";
  if (project_.CSS_EXTERN != "Y") {
    head += "<style type=\"text/css\">\n";
    head += styleSheet_;
    head += "\n</style>\n</head>\n";
    return head;
  }
  // The space before the closing quote is part of the established page form;
  // browsers ignore it.
  head += "<link href=\"" + project_.OUTPUT_TITLE +
          ".css \" rel=\"stylesheet\" type=\"text/css\">\n</head>\n";
  if (!styleSheetWritten_) WriteStyleSheetFile();
  return head;
}

void PageHead::WriteStyleSheetFile() {
  // Set before the attempt, so a failure is reported once and not again for every further page.
  styleSheetWritten_ = true;
  // Joined without a separator: OUTPUT_FOLDER has to end in one.
  const std::string path = project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + ".css";
  const std::string text = StyleSheetFileText(styleSheet_);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  // Tested after close, which flushes: a full disk may show only there.
  if (!file) {
    // The pages would link to a missing or stale style sheet: not a complete run.
    failed_ = true;
    reporter_.ShowError("write", "Error: Cannot write file ...\n" + path);
  }
}

}  // namespace tavolin
