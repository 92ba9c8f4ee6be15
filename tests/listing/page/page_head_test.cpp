/*
 * Checks the head of a page and the style sheet that goes with it, either inline or as a separate
 * index.css. StyleSheetText fills the project's values into the sheet, and StyleSheetFileText
 * turns such text into the ASCII bytes of the file. MakePageHead returns the head as a string and,
 * with CSS_EXTERN set to "Y", writes the file on its first call. A PageHead remembers that
 * attempt, so the tests call one object twice to see what the second call leaves out.
 */
#include "listing/page/page_head.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "listing/page/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

using testing::DefaultProject;
using testing::ReadBytes;
using testing::RecordingReporter;

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(MakePageHead, InlineHeadAsShownToUsers) {
  CProject project = DefaultProject();
  project.TEXT_MAINTITLE = "Index of My Files";
  RecordingReporter reporter;
  PageHead head(project, reporter);
  const std::string text = head.MakePageHead(project.TEXT_MAINTITLE, "");
  // The sheet is taken from StyleSheetText, so this pins the frame around it and not the rules. An
  // empty base address leaves out the base tag altogether.
  EXPECT_EQ(text,
            "<!DOCTYPE html>\n<html>\n<head>\n"
            "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
            "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n"
            "<title>Index of My Files</title>\n<style type=\"text/css\">\n" +
                StyleSheetText(project) + "\n</style>\n</head>\n");
  EXPECT_TRUE(StyleSheetText(project).starts_with("body\n{\n"));
  EXPECT_FALSE(head.StyleSheetWritten());
}

TEST(MakePageHead, TitleEscapedBaseNot) {
  CProject project = DefaultProject();
  RecordingReporter reporter;
  PageHead head(project, reporter);
  // The base address goes into the attribute exactly as given, "&" included, so the caller must
  // pass one that already fits there. The title is escaped here: "<3" becomes "&lt;3".
  const std::string text = head.MakePageHead("Tom & Jerry <3", "../../index.html?a&b");
  EXPECT_TRUE(Contains(text, "\n<base href=\"../../index.html?a&b\">\n<title>Tom &amp; Jerry "
                             "&lt;3</title>\n"));
  EXPECT_FALSE(Contains(head.MakePageHead("t", ""), "<base"));
}

TEST(StyleSheetText, PlaceholdersByProjectValues) {
  // Each case changes one project value. The lambdas capture nothing and therefore convert to the
  // plain function pointer.
  struct Case {
    void (*change)(CProject&);
    const char* expected;
  };
  // Expected texts run across neighbouring lines or rules where something must be absent: with a
  // small "y" for CSS_LINES, white-space follows vertical-align directly and no border line fits
  // between them. An empty width becomes 0.
  const Case cases[] = {
      // No grid colour: the link rule follows the tbody rule directly.
      {[](CProject& p) { p.CSS_GRIDNTH = ""; },
       "\ttext-overflow: ellipsis;\n}\n.kelo a:link\n{\n\tcolor: #0000FF;"},
      {[](CProject& p) { p.CSS_GRIDNTH = "#EEE"; },
       "}\n.kelo table>tbody>tr:nth-child(even)\n{\n\tbackground-color: #EEE;\n}\n.kelo a:link"},
      {[](CProject& p) { p.CSS_LINES = "Y"; },
       "\tvertical-align: top;\n\tborder-bottom: 1px solid #C0C0C0;\n\twhite-space: nowrap;"},
      {[](CProject& p) { p.CSS_LINES = "y"; }, "\tvertical-align: top;\n\twhite-space: nowrap;"},
      {[](CProject& p) { p.TABLE_ALIGN = "C"; }, "\tmargin: 0 auto;\n"},
      {[](CProject& p) { p.TABLE_ALIGN = "R"; }, "\tmargin: 0 0 0 auto;\n"},
      {[](CProject& p) { p.TABLE_ALIGN = "c"; }, "\twidth: 100%;\n\tmargin: 0;\n"},
      {[](CProject& p) { p.TABLE_WFILE = ""; }, ".kelo .col-file\n{\n\twidth: 0;\n}"},
      {[](CProject& p) { p.TABLE_WCUSTOM = "15%"; }, ".kelo .cust\n{\n\twidth: 15%;\n}"},
      {[](CProject& p) { p.CSS_FONTFAM = "Verdana"; }, "\tfont-family: Verdana;\n"},
      {[](CProject& p) { p.CSS_H3SIZE = "90%"; },
       ".kelo h3\n{\n\tfont-weight: normal;\n\tcolor: #808080;\n\tfont-size: 90%;\n}"},
  };
  for (const Case& c : cases) {
    CProject project = DefaultProject();
    c.change(project);
    const std::string css = StyleSheetText(project);
    EXPECT_TRUE(Contains(css, c.expected)) << c.expected;
    // A "##" left in the sheet would be a placeholder that was not filled in.
    EXPECT_FALSE(Contains(css, "##")) << c.expected;
  }
}

TEST(MakePageHead, ExternalStyleSheetWrittenOnceAsAsciiCrLf) {
  TempFolder out{"tavolin-page"};
  CProject project = DefaultProject();
  project.OUTPUT_FOLDER = out.Slash();
  project.CSS_EXTERN = "Y";
  // The font name carries two letters of two bytes each, so the written file shows whether a
  // question mark stands for a character or for a byte.
  project.CSS_FONTFAM = "Ünïcode, sans";
  RecordingReporter reporter;
  PageHead head(project, reporter);

  const std::string first = head.MakePageHead("Main", "");
  EXPECT_TRUE(first.ends_with("<title>Main</title>\n<link href=\"index.css \" rel=\"stylesheet\" "
                              "type=\"text/css\">\n</head>\n"));
  EXPECT_FALSE(Contains(first, "<style"));
  EXPECT_TRUE(head.StyleSheetWritten());
  const std::string css = ReadBytes(out.Path() / "index.css");
  std::string expected = StyleSheetText(project);
  ReplaceAll(expected, "\n", "\r\n");
  ReplaceAll(expected, "Ünïcode", "?n?code");
  EXPECT_EQ(css, expected);

  // Later pages link to the same file without writing it again.
  std::filesystem::remove(out.Path() / "index.css");
  // The base tag comes before the style sheet link, so index.css is looked up from the base
  // address: a page two folders down still finds the file in the output folder.
  EXPECT_EQ(head.MakePageHead("Folder: /a/", "../../index.html"),
            "<!DOCTYPE html>\n<html>\n<head>\n"
            "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
            "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n"
            "<base href=\"../../index.html\">\n<title>Folder: /a/</title>\n"
            "<link href=\"index.css \" rel=\"stylesheet\" type=\"text/css\">\n</head>\n");
  // The file was removed before the second call, so its presence here would mean that it had been
  // written again.
  EXPECT_FALSE(std::filesystem::exists(out.Path() / "index.css"));
  EXPECT_TRUE(reporter.calls.empty());
  EXPECT_FALSE(head.Failed());
}

TEST(StyleSheetFileText, NonAsciiBecomesOneQuestionMarkPerCharacter) {
  EXPECT_EQ(StyleSheetFileText("a\nb"), "a\r\nb");
  // Eleven bytes make four characters: the sequences of three, three and four bytes each shrink to
  // one "?", and the "x" stays.
  EXPECT_EQ(StyleSheetFileText("€x日\xF0\x9F\x98\x80"), "?x??");
  // Bytes that form no valid sequence count one by one: a stray 0xFF, and a lead byte with nothing
  // after it.
  EXPECT_EQ(StyleSheetFileText("\xFF\xC3"), "??");
}

TEST(MakePageHead, UnwritableStyleSheetCountsAsFailure) {
  TempFolder out{"tavolin-page"};
  CProject project = DefaultProject();
  // This folder is never created, so opening the style sheet in it fails.
  project.OUTPUT_FOLDER = out.Slash() + "missing/";
  project.CSS_EXTERN = "Y";
  RecordingReporter reporter;
  PageHead head(project, reporter);
  head.MakePageHead("Main", "");
  EXPECT_TRUE(head.Failed());
  ASSERT_EQ(reporter.calls.size(), 1u);
  EXPECT_EQ(reporter.calls[0].second, "Error: Cannot write file ...\n" + out.Slash() +
                                          "missing/index.css\n(No such file or directory)");
  // A failed attempt counts as the one attempt: the second call does not try again, and the
  // reporter stays at a single call.
  head.MakePageHead("Again", "");
  EXPECT_EQ(reporter.calls.size(), 1u);  // tried once per run
}

}  // namespace
}  // namespace tavolin
