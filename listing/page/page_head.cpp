/*
 * Fills the style sheet template with the project's values and builds the head of each page around
 * it. The style sheet text is made once, in the constructor; MakePageHeadParts then either puts it
 * inside the head or links to a file. The first head with a link also writes that file, so
 * SetOutputFolder has to be called before any head is made. The write is tried once, and its
 * outcome stays in the members for the caller to ask for.
 */
#include "listing/page/page_head.h"

#include <algorithm>

#include "base/text.h"
#include "listing/look/filter_sort_script.h"
#include "base/html_escape.h"
#include "listing/look/modern_look.h"
#include "listing/output/replacing_file.h"
#include "listing/search/search_script.h"
#include "listing/page/text_template.h"
#include "listing/run_context.h"
#include "project/field_rules.h"
#include "project/look_values.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr int kStyleSheetTemplate = 223;

// Auto margins on both sides centre the table; one on the left alone takes all the free space and
// pushes the table right. Any other code, the empty one included, gives no margin at all.
std::string_view AlignMargin(const std::string& align) {
  if (align == "C") return "0 auto";
  if (align == "R") return "0 0 0 auto";
  return "0";
}

// An empty width becomes "0", the other value that ColumnHidden in the page writer takes for a
// hidden column.
std::string OrZero(const std::string& width) {
  return width.empty() ? "0" : std::string(StyleValue(width));
}

// Gives a whole rule and not just a value, so without a color the placeholder disappears and no
// half-filled rule is left. Rows are counted within their own tbody: the stripes start afresh in
// each row group.
std::string GridRule(std::string_view color) {
  if (color.empty()) return {};
  return ".kelo table>tbody>tr:nth-child(even)\n{\n\tbackground-color: " + std::string(color) +
         ";\n}\n";
}

}  // namespace

std::string StyleSheetText(const CProject& p) {
  std::string css = LoadTextTemplate(kStyleSheetTemplate);
  // The order matters: LINES brings in a LINECOLOR placeholder filled later.
  ReplaceAll(css, "##CSS##FONTFAM##", StyleValue(p.CSS_FONTFAM));
  ReplaceAll(css, "##CSS##FONTSIZE##", StyleValue(p.CSS_FONTSIZE));
  ReplaceAll(css, "##CSS##TABLEWIDTH##", StyleValue(p.TABLE_WIDTH));
  ReplaceAll(css, "##CSS##ALIGN##", AlignMargin(p.TABLE_ALIGN));
  ReplaceAll(css, "##CSS##NTHTRGRID##", GridRule(StyleValue(p.CSS_GRIDNTH)));
  ReplaceAll(css, "##CSS##LINES##",
             p.CSS_LINES == "Y" ? "\n\tborder-bottom: 1px solid ##CSS##LINECOLOR##;" : "");
  ReplaceAll(css, "##CSS##LINKCOLOR##", StyleValue(p.CSS_LINKCOLOR));
  ReplaceAll(css, "##CSS##HOVERCOLOR##", StyleValue(p.CSS_HOVERCOLOR));
  ReplaceAll(css, "##CSS##FLCOLOR##", StyleValue(p.CSS_FLCOLOR));
  ReplaceAll(css, "##CSS##FSCOLOR##", StyleValue(p.CSS_FSCOLOR));
  ReplaceAll(css, "##CSS##COLFILE##", OrZero(p.TABLE_WFILE));
  ReplaceAll(css, "##CSS##COLSIZE##", OrZero(p.TABLE_WSIZE));
  ReplaceAll(css, "##CSS##COLDATE##", OrZero(p.TABLE_WDATE));
  ReplaceAll(css, "##CSS##COLCUST##", OrZero(p.TABLE_WCUSTOM));
  ReplaceAll(css, "##CSS##TEXTCOLOR##", StyleValue(p.CSS_TEXTCOLOR));
  ReplaceAll(css, "##CSS##BACKCOLOR##", StyleValue(p.CSS_BACKCOLOR));
  // Running this before LINES would leave the marker of the border declaration in the finished
  // style sheet.
  ReplaceAll(css, "##CSS##LINECOLOR##", StyleValue(p.CSS_LINECOLOR));
  ReplaceAll(css, "##CSS##H1COLOR##", StyleValue(p.CSS_H1COLOR));
  ReplaceAll(css, "##CSS##H1SIZE##", StyleValue(p.CSS_H1SIZE));
  ReplaceAll(css, "##CSS##H2COLOR##", StyleValue(p.CSS_H2COLOR));
  ReplaceAll(css, "##CSS##H2SIZE##", StyleValue(p.CSS_H2SIZE));
  ReplaceAll(css, "##CSS##H3COLOR##", StyleValue(p.CSS_H3COLOR));
  ReplaceAll(css, "##CSS##H3SIZE##", StyleValue(p.CSS_H3SIZE));
  // Added after the replacements, so a ##CSS## marker in these three texts would stay as it is.
  // Coming last, their rules win over the template's at equal specificity.
  css += ModernStyleSheet(p);
  css += FilterSortStyleSheet(p);
  css += SearchStyleSheet(p);
  return css;
}

std::string StyleSheetFileText(std::string_view styleSheet) {
  std::string out;
  // Leaves room for one added CR per 16 bytes; shorter lines only make the string grow again.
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
      // A valid sequence is skipped whole, so the two bytes of "é" give one "?". An invalid byte
      // is skipped alone, and the byte after it is judged anew.
      consumed = valid ? length : 1;
      out += '?';
    }
    styleSheet.remove_prefix(consumed);
  }
  return out;
}

// Both arguments are kept by reference and have to outlive this object.
PageHead::PageHead(const CProject& project, RunReporter& reporter)
    : project_(project), reporter_(reporter), styleSheet_(StyleSheetText(project)) {}

std::string PageHead::MakePageHead(std::string_view title, std::string_view base) {
  Parts parts = MakePageHeadParts(base);
  std::string head = std::move(parts.beforeTitle);
  AppendHtmlEscaped(head, title);
  head += parts.afterTitle;
  return head;
}

PageHead::Parts PageHead::MakePageHeadParts(std::string_view base) {
  Parts parts;
  std::string& head = parts.beforeTitle;
  head =
      "<!DOCTYPE html>\n<html>\n<head>\n"
      "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
      "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n";
  // Nothing is escaped here, so the caller passes an address already fit for a double-quoted
  // attribute. The base stands before the style sheet link, whose relative address is resolved
  // against it.
  if (!base.empty()) {
    head += "<base href=\"";
    head += base;
    head += "\">\n";
  }
  head += "<title>";
  std::string& tail = parts.afterTitle;
  tail = "</title>\n";
  if (project_.CSS_EXTERN != "Y") {
    // HTML 5 knows no other kind of style element: the modern look leaves the
    // type out.
    tail += ModernLookOn(project_) ? "<style>\n" : "<style type=\"text/css\">\n";
    tail += styleSheet_;
    tail += "\n</style>\n</head>\n";
    return parts;
  }
  // The space before the closing quote is part of the established page form;
  // browsers ignore it.
  tail += "<link href=\"";
  AppendHtmlEscaped(tail, project_.OUTPUT_TITLE);
  tail += ".css \" rel=\"stylesheet\" type=\"text/css\">\n</head>\n";
  // The flag is set by the attempt, not by its success, so a failed write is not repeated and
  // reported again for each page.
  if (!styleSheetWritten_) WriteStyleSheetFile();
  return parts;
}

void PageHead::WriteStyleSheetFile() {
  styleSheetWritten_ = true;
  const std::string path = project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + ".css";
  ReplacingFile file;
  bool opened = false;
  // Once a folder has been set, a negative descriptor opens nothing; there is no falling back to
  // the path.
  if (!outputFolderSet_) {
    opened = file.Open(path);
  } else if (outputFolder_ >= 0) {
    opened = file.OpenAt(outputFolder_, project_.OUTPUT_TITLE + ".css");
  }
  // The chain stops at the first failure, so Commit is reached only after the whole text was
  // written.
  const bool written = opened && file.Write(StyleSheetFileText(styleSheet_)) &&
                       file.Commit() != ReplacingFile::Outcome::kFailed;
  if (written) {
    styleSheetPath_ = path;
    return;
  }
  // The pages would link to a missing or stale style sheet: not a complete run.
  failed_ = true;
  // With no folder to open it in, the file was never tried and has no error of its own; the reason
  // is the one kept by SetOutputFolder.
  const std::string reason =
      outputFolderSet_ && outputFolder_ < 0 ? SystemReason(outputFolderError_) : file.error();
  reporter_.FileNotWritten(path, reason);
}

}  // namespace tavolin
