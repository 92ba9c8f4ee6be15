#include "listing/look/modern_look.h"

#include <algorithm>

#include "base/text.h"
#include "listing/format.h"
#include "listing/look/page_files.h"
#include "listing/look/readable_colours.h"
#include "project/look_values.h"
#include "project/project.h"

namespace tavolin {
namespace {

// Greys of the classic defaults have 3.95:1 against white; this one 5.74:1.
constexpr std::string_view kReadableGrey = "#666666";
// Any time: every date of one format has the same number of characters.
constexpr int64_t kSampleTime = 1686825000;
// Every text of the light colours reaches this against the page and the
// stripes of its rows; the dark colours below reach 7:1.
constexpr double kLightContrast = 4.5;

std::string ReadableGrey(const std::string& color) {
  const std::string lower = AsciiLower(color);
  if (lower == "#808080" || lower == "gray" || lower == "grey") return std::string(kReadableGrey);
  return std::string(StyleValue(color));
}

// The backgrounds texts stand on: the page's (white where the project's
// cannot be read) and the stripes of a project that stripes its rows.
std::vector<Rgb> LightBackgrounds(const CProject& p) {
  std::vector<Rgb> backgrounds{
      ParseCssColour(StyleValue(p.CSS_BACKCOLOR)).value_or(Rgb{255, 255, 255})};
  if (const auto stripe = ParseCssColour(StyleValue(p.CSS_GRIDNTH))) {
    backgrounds.push_back(*stripe);
  }
  return backgrounds;
}

// A colour of the style sheet as it reads on those backgrounds; a value that
// is no colour this look knows stays as it is.
std::string Readable(std::string_view colour, const std::vector<Rgb>& backgrounds) {
  const auto parsed = ParseCssColour(colour);
  if (!parsed) return std::string(colour);
  const Rgb readable = ReadableOn(*parsed, backgrounds, kLightContrast);
  return readable == *parsed ? std::string(colour) : CssHex(readable);
}

// A rule giving `selectors` the readable form of a project colour, only where
// that differs from the project's.
std::string ReadableRule(std::string_view selectors, const std::string& colour,
                         const std::vector<Rgb>& backgrounds) {
  const std::string_view value = StyleValue(colour);
  const std::string readable = Readable(value, backgrounds);
  if (readable == value) return {};
  return std::string(selectors) + "\n{\n\tcolor: " + readable + ";\n}\n";
}

// The rules that take no project value lie in res/page/: modern.css, then
// the blocks of modern-narrow.css and modern-dark.css.
//
// modern.css: links inside text (the folder path of a heading, the footer)
// are told from the text around them by more than colour; long names without
// a space wrap anywhere rather than widen the page. Rows are laid out as
// flexible boxes, each cell as wide as its column, and the rows come in
// groups whose layout the browser skips while they are off screen: a page of
// 200,000 rows paints at once, and filtering or sorting lays out only what is
// seen. Header and data cells share the widths, so the columns line up as in
// a table.
//
// modern-narrow.css: sizes and dates keep their width and are never cut;
// names take the rest and wrap. The custom column holds nothing the generator
// writes, so it goes.
//
// modern-dark.css: the colours of a dark system, whatever the project's light
// colours are; all texts at 7:1 or better against the background.

// A block of the files with `rules` last inside it, before its closing brace:
// the rules that depend on the project.
void AppendBlockWith(std::string& css, std::string_view block, std::string_view rules) {
  constexpr std::string_view kBlockEnd = "}\n";
  if (block.ends_with(kBlockEnd)) block.remove_suffix(kBlockEnd.size());
  css.append(block).append(rules).append(kBlockEnd);
}

}  // namespace

std::string ModernStyleSheet(const CProject& p) {
  if (!ModernLookOn(p)) return {};
  const std::vector<Rgb> backgrounds = LightBackgrounds(p);
  std::string css;
  css +=
      "\n.kelo table > thead > tr > th\n{\n\tpadding: 0.5em 2em 0.5em 0;\n"
      "\twhite-space: nowrap;\n\toverflow: hidden;\n\ttext-overflow: ellipsis;\n"
      "\tborder-bottom: 1px solid " +
      std::string(StyleValue(p.CSS_LINECOLOR)) +
      ";\n\tfont-size: 100%;\n"
      "\tfont-weight: normal;\n\ttext-align: left;\n\tcolor: " +
      Readable(kReadableGrey, backgrounds) + ";\n}\n";
  css +=
      ".kelo .fols\n{\n\tcolor: " + Readable(ReadableGrey(p.CSS_FSCOLOR), backgrounds) + ";\n}\n";
  css += ".kelo h3, .kelo .sum\n{\n\tfont-weight: normal;\n\tcolor: " +
         Readable(ReadableGrey(p.CSS_H3COLOR), backgrounds) +
         ";\n\tfont-size: " + std::string(StyleValue(p.CSS_H3SIZE)) + ";\n}\n";
  css += ReadableRule(".kelo", p.CSS_TEXTCOLOR, backgrounds);
  css += ReadableRule(".kelo h1", p.CSS_H1COLOR, backgrounds);
  css += ReadableRule(".kelo h2", p.CSS_H2COLOR, backgrounds);
  css +=
      ReadableRule(".kelo a:link, .kelo a:visited, .kelo a:active", p.CSS_LINKCOLOR, backgrounds);
  css += ReadableRule(".kelo .fold a:link, .kelo .fold a:visited, .kelo .fold a:active",
                      p.CSS_FLCOLOR, backgrounds);
  css += ReadableRule(".kelo a:hover, .kelo .fold a:hover", p.CSS_HOVERCOLOR, backgrounds);
  css += page_files::kModernCss;
  // The date column as wide as the project's dates: digits are a "0" wide.
  const size_t dateLength = std::max<size_t>(FormatDate(kSampleTime, p).size(), 4);
  AppendBlockWith(
      css, page_files::kModernNarrowCss,
      "\t.kelo table > thead > tr > th.col-date, .kelo table > tbody > tr > td.date\n\t{\n"
      "\t\tflex: none;\n\t\twidth: auto;\n\t\tmin-width: calc(" +
          std::to_string(dateLength) +
          "ch + 0.75em);\n\t\twhite-space: nowrap;\n\t\toverflow: visible;\n\t}\n");
  AppendBlockWith(css, page_files::kModernDarkCss,
                  p.CSS_GRIDNTH.empty() ? std::string_view() : page_files::kModernDarkStripesCss);
  return css;
}

void AddModernHeadParts(std::string& head, int languageId) {
  const std::string_view lang = languageId == 1 ? "de" : "en";
  if (const size_t html = head.find("<html>"); html != std::string::npos) {
    head.replace(html, 6, "<html lang=\"" + std::string(lang) + "\">");
  }
  constexpr std::string_view kHeadStart = "<head>\n";
  if (const size_t start = head.find(kHeadStart); start != std::string::npos) {
    head.insert(start + kHeadStart.size(),
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<meta name=\"color-scheme\" content=\"light dark\">\n");
  }
}

std::string GroupOpening(size_t rows) {
  if (rows >= kRowsPerGroup) return "<tbody>\n";
  const size_t tenths = rows * 24;
  std::string height = std::to_string(tenths / 10);
  if (tenths % 10 != 0) height += "." + std::to_string(tenths % 10);
  return "<tbody style=\"contain-intrinsic-size: auto " + height + "em\">\n";
}

std::string ClickablePath(const std::vector<PathStep>& steps) {
  std::string out;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) out += " / ";
    if (i + 1 == steps.size()) {
      out += steps[i].text;
    } else {
      out += "<a href=\"" + steps[i].href + "\">" + steps[i].text + "</a>";
    }
  }
  return out;
}

}  // namespace tavolin
