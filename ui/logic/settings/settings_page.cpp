/*
 * Builds the settings page as one HTML string in two stages. ComposeSettingsPage turns the
 * template into a page in one language, and FillPageValues then writes a project's values into the
 * elements that still hold their initial content. Composing collects the command links while their
 * captions are still placeholders, then replaces the placeholders, then adds the spoken names. All
 * edits are plain text searches without an HTML parser, so the exact spelling of links, ids and
 * initial contents in the template matters.
 */
#include "ui/logic/settings/settings_page.h"

#include <utility>

#include "base/text.h"
#include "base/html_escape.h"
#include "listing/page/text_template.h"
#include "ui/logic/files/file_url.h"

namespace tavolin {
namespace {

constexpr int kSettingsPageTemplate = 217;
// Kept out of kPlaceholders because this text is escaped before it goes in, while the table's
// texts go in as markup.
constexpr int kProjectFileLabel = 50;

struct Placeholder {
  std::string_view name;  // written between two "#" in the template
  int entry;              // language entry that replaces it
};

// In the order of replacement; the page-form switches after the classic rows.
constexpr Placeholder kPlaceholders[] = {
    {"PROJECT1", 53},      {"PROJECT2", 54},      {"OUTPUT_PATH", 51},   {"COMMAND", 400},
    {"COMMAND2", 404},     {"COMMANDLINE1", 405}, {"COMMANDLINE2", 406}, {"WATCH", 840},
    {"WATCH2", 841},       {"PROJECT3", 55},
    {"PROJECT4", 56},      {"PROJECT5", 57},      {"FOLDER1", 58},       {"FOLDER3", 59},
    {"SUBFOLDER1", 61},    {"SUBFOLDER3", 64},    {"INCL1", 65},         {"INCL3", 67},
    {"EXCL1", 68},         {"EXCL3", 70},         {"SYSHID1", 228},      {"SYSHID3", 229},
    {"SORTFILES1", 340},   {"SORTFILES3", 341},   {"SORTFOLDERS1", 360}, {"SORTFOLDERS3", 361},
    {"PROJECT6", 71},      {"PROJECT7", 72},      {"PROJECT8", 73},      {"MODE1", 74},
    {"MODE3", 75},         {"WTABLE1", 79},       {"WTABLE3", 80},       {"WTABLE4", 113},
    {"WALIGN1", 275},      {"WALIGN3", 276},      {"WSIZE1", 81},        {"WSIZE3", 83},
    {"WSIZE4", 118},       {"WFILE1", 84},        {"WFILE3", 85},        {"WFILE4", 122},
    {"WDATE1", 86},        {"WDATE3", 88},        {"WDATE4", 119},       {"WCUSTOM1", 89},
    {"WCUSTOM3", 91},      {"WCUSTOM4", 120},     {"COLORDER1", 230},    {"COLORDER3", 231},
    {"COLORDER4", 232},    {"SUMMARY1", 92},      {"SUMMARY3", 93},      {"HEADER1", 96},
    {"HEADER3", 97},       {"PROJECT9", 123},     {"PROJECT10", 124},    {"PROJECT11", 125},
    {"LINKFILES1", 128},   {"LINKFILES3", 129},   {"LINKPREFIX1", 130},  {"LINKPREFIX3", 131},
    {"LINKHOME1", 134},    {"LINKHOME3", 135},    {"LINKURL1", 136},     {"LINKURL3", 137},
    {"LINKTOP1", 500},     {"LINKTOP3", 501},     {"LINKUP1", 504},      {"LINKUP3", 505},
    {"CONVSPACES1", 140},  {"CONVSPACES3", 141},  {"CONVURI1", 145},     {"CONVURI3", 146},
    {"CONVFN1", 150},      {"CONVFN3", 151},      {"PROJECT12", 165},    {"PROJECT13", 166},
    {"PROJECT14", 167},    {"DATEFORMAT1", 172},  {"DATEFORMAT3", 173},  {"CREATEDATE1", 176},
    {"CREATEDATE3", 177},  {"SIZEUNIT1", 183},    {"SIZEUNIT3", 184},    {"SIZETS1", 284},
    {"SIZETS3", 285},      {"FOLDERSIZE1", 250},  {"FOLDERSIZE3", 251},  {"PROJECT15", 185},
    {"PROJECT16", 186},    {"PROJECT17", 187},    {"MAINTITLE1", 188},   {"MAINTITLE3", 189},
    {"FOLDERTITLE1", 190}, {"FOLDERTITLE3", 191}, {"ROOTTEXT1", 289},    {"ROOTTEXT3", 290},
    {"HOMETEXT1", 192},    {"HOMETEXT3", 193},    {"UPTEXT1", 194},      {"UPTEXT3", 195},
    {"COLSIZE1", 196},     {"COLSIZE3", 197},     {"COLFILE1", 198},     {"COLFILE3", 199},
    {"COLDATE1", 200},     {"COLDATE3", 201},     {"COLDESC1", 202},     {"COLDESC3", 203},
    {"TEXTTOTAL1", 204},   {"TEXTTOTAL3", 205},   {"TEXTIN1", 206},      {"TEXTIN3", 207},
    {"TEXTFILE1", 208},    {"TEXTFILE3", 209},    {"PROJECT18", 240},    {"PROJECT19", 241},
    {"PROJECT20", 242},    {"FONTFAM1", 243},     {"FONTFAM3", 244},     {"FONTSIZE1", 245},
    {"FONTSIZE3", 246},    {"EXTERNCSS1", 254},   {"EXTERNCSS3", 255},   {"EXTERNCSS4", 247},
    {"GRIDNTH1", 257},     {"GRIDNTH3", 258},     {"GRIDNTH4", 259},     {"CSSLINES1", 262},
    {"CSSLINES3", 263},    {"LINKCOLOR1", 264},   {"LINKCOLOR3", 265},   {"HOVERCOLOR1", 266},
    {"HOVERCOLOR3", 267},  {"FLCOLOR1", 268},     {"FLCOLOR3", 269},     {"FSCOLOR1", 270},
    {"FSCOLOR3", 271},     {"TEXTCOLOR1", 420},   {"TEXTCOLOR3", 421},   {"BACKCOLOR1", 422},
    {"BACKCOLOR3", 423},   {"LINECOLOR1", 424},   {"LINECOLOR3", 425},   {"H1COLOR1", 426},
    {"H1COLOR3", 427},     {"H2COLOR1", 428},     {"H2COLOR3", 429},     {"H3COLOR1", 430},
    {"H3COLOR3", 431},     {"H1SIZE1", 432},      {"H1SIZE3", 433},      {"H2SIZE1", 434},
    {"H2SIZE3", 435},      {"H3SIZE1", 436},      {"H3SIZE3", 437},      {"JSON1", 660},
    {"JSON3", 661},        {"JSON4", 664},        {"FILTER1", 655},      {"FILTER3", 656},
    {"FILTER4", 659},      {"SEARCH1", 810},      {"SEARCH3", 811},      {"SEARCH4", 814},      {"MODERN1", 650},      {"MODERN3", 651},      {"MODERN4", 654}};

// The page runs no script of its own and loads nothing but its pictures, even
// when a language text carries markup.
constexpr std::string_view kContentPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "img-src file: data:; style-src 'unsafe-inline'\">";

// Names under .invalid are reserved and never resolve, so such a link can only stand for a
// command, named by what follows the host.
constexpr std::string_view kCommandHost = "http://tavolin.invalid/";
constexpr int kHelpNameEntry = 736;

// The help link of each section and the entry of the section's title.
constexpr std::pair<std::string_view, int> kHelpLinks[] = {
    {"helpme1", 55},  {"helpme2", 71},  {"helpme3", 123}, {"helpme4", 165},
    {"helpme5", 185}, {"helpme6", 240}, {"helpme7", 405}};

// Gives -1 for a name the table lacks; NameLinks then leaves that link without a spoken name.
int EntryOfPlaceholder(std::string_view name) {
  for (const Placeholder& placeholder : kPlaceholders) {
    if (placeholder.name == name) return placeholder.entry;
  }
  return -1;
}

// The command links of the template as (command, label entry, caption
// entry): each row's link is captioned "#X3#" and its row labelled "#X1#".
struct CommandLink {
  // An owned copy, since the page it is cut from is rewritten before the links are used.
  std::string command;
  int label;
  int caption;
};

// Needs the raw template: once the placeholders are replaced, a caption no longer shows which row
// its link belongs to.
std::vector<CommandLink> CommandLinksOf(std::string_view page) {
  std::vector<CommandLink> links;
  const std::string opening = "<a class=\"but\" href=\"" + std::string(kCommandHost);
  for (size_t at = page.find(opening); at != std::string_view::npos;
       at = page.find(opening, at + 1)) {
    const size_t name_start = at + opening.size();
    const size_t name_end = page.find('"', name_start);
    // A search that starts at npos finds nothing, so a missing closing quote makes the later
    // positions npos too, and one test after the three searches is enough.
    const size_t text_start = page.find(">#", name_end);
    const size_t text_end = page.find("3#</a>", text_start);
    if (name_end == std::string_view::npos || text_start == std::string_view::npos ||
        text_end == std::string_view::npos) {
      break;
    }
    // For a link captioned #WSIZE3# whose ">" is at 100, the "3" is at 107, so five characters
    // from 102 give "WSIZE". WSIZE1 then leads to label entry 81 and WSIZE3 to caption entry 83.
    const std::string prefix(page.substr(text_start + 2, text_end - text_start - 2));
    links.push_back({std::string(page.substr(name_start, name_end - name_start)),
                     EntryOfPlaceholder(prefix + "1"), EntryOfPlaceholder(prefix + "3")});
  }
  return links;
}

// Adds ` aria-label="name"` to the first link to `address`.
void NameLink(std::string& page, std::string_view address, std::string_view name) {
  // The closing quote is part of the search, so a command whose name merely begins like this one
  // does not match.
  const std::string href = "href=\"" + std::string(address) + "\"";
  const size_t at = page.find(href);
  if (at == std::string::npos) return;
  page.insert(at + href.size(), " aria-label=\"" + HtmlEscape(name) + "\"");
}

void NameLinks(std::string& page, const std::vector<CommandLink>& links,
               const CLanguageTable& lang) {
  for (const CommandLink& link : links) {
    if (link.label < 0 || link.caption < 0) continue;
    // Both texts become plain text before NameLink escapes the whole; otherwise a reference such
    // as &amp; would be escaped a second time and show up literally in the name.
    NameLink(page, std::string(kCommandHost) + link.command,
             PlainText(lang.Text(link.caption)) + ": " + PlainText(lang.Text(link.label)));
  }
  for (const auto& [command, title] : kHelpLinks) {
    std::string name = lang.Text(kHelpNameEntry);
    ReplaceAll(name, "%s", PlainText(lang.Text(title)));
    NameLink(page, std::string(kCommandHost) + std::string(command), name);
  }
}

// The template's help pictures sit at "#APPDIR#/res/help.png".
std::string ProgramFolderAddress(std::string_view program_folder) {
  while (!program_folder.empty() && program_folder.back() == '/') program_folder.remove_suffix(1);
  // The template goes on with "/res" after the placeholder, so the slashes at the end are cut
  // first: "/opt/tavolin/" becomes "/opt/tavolin" and the address gets one slash there, not two.
  return HtmlEscape(FileUrlOf(program_folder));
}

}  // namespace

// Drops everything from "<" to the next ">", then resolves five references. Tags go first, so a
// "<" that comes out of &lt; counts as text and is kept. An unclosed "<" swallows the rest, and a
// ">" outside a tag is dropped.
std::string PlainText(std::string_view html) {
  std::string text;
  bool in_tag = false;
  for (const char c : html) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      text += c;
    }
  }
  // &amp; has to stay last: "&amp;lt;" then ends as "&lt;", while resolving it first would go on
  // to "<".
  constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
      {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [reference, character] : kReferences) ReplaceAll(text, reference, character);
  // Trimmed after the references are resolved, so that blanks made from &nbsp; at either end go as
  // well.
  return std::string(TrimView(text));
}

std::string ComposeSettingsPage(const CLanguageTable& lang, std::string_view program_folder) {
  std::string page = LoadTextTemplate(kSettingsPageTemplate);
  const std::vector<CommandLink> links = CommandLinksOf(page);
  // The program folder goes in before any language text, so an #APPDIR# inside a language text is
  // left as it stands.
  ReplaceAll(page, "#APPDIR#", ProgramFolderAddress(program_folder));
  ReplaceAll(page, "#FILE_PATH#", HtmlEscape(lang.Text(kProjectFileLabel)));
  for (const Placeholder& placeholder : kPlaceholders) {
    // The closing "#" keeps #PROJECT1# from matching the start of #PROJECT10#.
    ReplaceAll(page, "#" + std::string(placeholder.name) + "#", lang.Text(placeholder.entry));
  }
  NameLinks(page, links, lang);
  // First in the head, before anything a language text brought in.
  constexpr std::string_view kHead = "<head>";
  // Browsers apply a policy from a meta element only to what follows it, hence the place right
  // behind the opening tag.
  if (const size_t head = page.find(kHead); head != std::string::npos) {
    page.insert(head + kHead.size(), "\n" + std::string(kContentPolicy));
  }
  return page;
}

void FillPageValues(std::string& page, const std::vector<PageValue>& values) {
  constexpr std::string_view kInitial = "&nbsp;";
  for (const PageValue& value : values) {
    const size_t id = page.find("id=\"" + value.id + "\"");
    if (id == std::string::npos) continue;
    const size_t content = page.find('>', id);
    if (content == std::string::npos) continue;
    // An element filled earlier no longer starts with &nbsp; and is left alone, unless its value
    // began with one. New values therefore need a freshly composed page, and of two values with
    // the same id the first stays.
    if (std::string_view(page).substr(content + 1, kInitial.size()) != kInitial) continue;
    page.replace(content + 1, kInitial.size(), value.html);
  }
}

}  // namespace tavolin
