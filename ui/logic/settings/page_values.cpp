/*
 * Turns a project into a list of ids paired with the HTML the settings page shows for them.
 * ProjectValues creates one ValueWriter, passes it through the Add functions group by group and
 * takes the collected list at the end, so the order of the calls is the order of the result.
 * Stored codes become language texts, partly through the menus of the settings commands and partly
 * through small code lists given on the spot. Text from the project is escaped before any markup
 * is put around it.
 */
#include "ui/logic/settings/page_values.h"

#include <initializer_list>
#include <utility>

#include "base/html_escape.h"
#include "project/look_values.h"
#include "ui/logic/files/command_line_text.h"
#include "ui/logic/settings/command_rules.h"
#include "ui/logic/settings/value_types.h"

namespace tavolin {
namespace {

// Stands in for an empty source folder, project path or output path.
constexpr int kNotSet = 52;

struct Code {
  std::string_view value;
  int entry;
};

// Add stores its HTML as given, so escaping has to happen earlier, in the helper that produces the
// string. The writer keeps a reference to the language table, which must outlive it.
class ValueWriter {
 public:
  explicit ValueWriter(const CLanguageTable& lang) : lang_(lang) {
    values_.reserve(kPageValueCount);
  }

  void Add(std::string_view id, std::string html) {
    values_.push_back({std::string(id), std::move(html)});
  }

  std::string Escaped(std::string_view text) const { return HtmlEscape(text); }

  // The text, or the language entry when the text is empty; escaped.
  std::string OrEntry(std::string_view text, int entry) const {
    // Both branches become a string_view, so the text is not copied before it is escaped.
    return HtmlEscape(text.empty() ? lang_.Text(entry) : text);
  }

  // The language text of `value`'s code, or null; codes match exactly, letter case too.
  const std::string* CodeText(std::string_view value, std::initializer_list<Code> codes) const {
    for (const Code& code : codes) {
      // Hands out the address of the table's own string, so the pointer is good only while the
      // language table is.
      if (code.value == value) return &lang_.Text(code.entry);
    }
    return nullptr;
  }

  // A setting with a menu of choices, named by the menu's text for it.
  std::string Menu(std::string_view name, std::string_view value) const {
    // MenuValueEntry can return -1, which would go straight to the language table. A menu without
    // a fallback therefore has to be tested first, as AddFormatValues does for "sizets".
    return HtmlEscape(lang_.Text(MenuValueEntry(name, value)));
  }

  // The last argument is the entry for any value not listed. With "Y" as the only code, "N", "y"
  // and an empty value all show that entry.
  std::string Coded(std::string_view value, std::initializer_list<Code> codes,
                    int otherwise) const {
    const std::string* text = CodeText(value, codes);
    return HtmlEscape(text ? *text : lang_.Text(otherwise));
  }

  // Expects text that is already escaped and adds only the markup; escaping the result afterwards
  // would show the tags as text.
  static std::string Green(std::string_view escaped) {
    return "<span style=\"color:seagreen;\">" + std::string(escaped) + "</span>";
  }

  std::string List(const std::vector<std::string>& entries, int empty_entry) const {
    if (entries.empty()) return lang_.Text(empty_entry);
    std::string html;
    for (const std::string& entry : entries) {
      // Compares addresses, not contents, so two equal entries at the front still get a line break
      // between them.
      if (&entry != &entries.front()) html += "<br>";
      AppendHtmlEscaped(html, entry);
    }
    return html;
  }

  // A colour value with a small sample of the colour beside it, where the
  // value is a colour a style attribute can take as it is.
  std::string WithSwatch(std::string_view colour) const {
    std::string html = HtmlEscape(colour);
    // The value itself is shown in either case; only the sample depends on this test.
    if (IsSwatchColour(colour)) {
      html += "<span class=\"swatch\" aria-hidden=\"true\" style=\"background: ";
      AppendHtmlEscaped(html, colour);
      html += ";\"></span>";
    }
    return html;
  }

  // Moves the list out, so it is to be called once, after the last Add.
  std::vector<PageValue> Take() { return std::move(values_); }

 private:
  const CLanguageTable& lang_;
  std::vector<PageValue> values_;
};

// Mode 0 and any unknown number share the default. The entries repeat those of the "mode" menu in
// command_rules.cpp, and its fallback "0" also leads to 76, so the two have to be changed
// together.
std::string ModeText(const CProject& project, const CLanguageTable& lang) {
  switch (project.TABLE_MODE) {
    case 1:
      return lang.Text(77);
    case 2:
      return lang.Text(78);
    case 3:
      return lang.Text(508);
    default:
      return lang.Text(76);
  }
}

// The percent test reads the command before escaping. The note is added only when the text is
// marked as a command, and it stands on a line of its own.
std::string CommandHtml(const CProject& project, const CLanguageTable& lang,
                        std::string_view program_folder) {
  const UnattendedCommand command = UnattendedCommandLine(project, lang, program_folder);
  std::string html = HtmlEscape(command.text);
  // cron turns an unescaped "%" into a line break before the shell sees the line.
  if (command.is_command && command.text.find('%') != std::string::npos) {
    html += "<br>";
    AppendHtmlEscaped(html, lang.Text(kCrontabPercentNote));
  }
  return html;
}

std::string WatchHtml(const CProject& project, const CLanguageTable& lang,
                      std::string_view program_folder) {
  const UnattendedCommand command = WatchCommandLine(project, lang, program_folder);
  std::string html = HtmlEscape(command.text);
  // The service line is added only for a real command, and is built from the project's path.
  if (command.is_command) {
    html += "<br>";
    AppendHtmlEscaped(html, WatchServiceLine(project.FilePath));
  }
  return html;
}

void AddSourceValues(ValueWriter& out, const CProject& p) {
  out.Add("FOLDER", ValueWriter::Green(out.OrEntry(p.SOURCE_FOLDER, kNotSet)));
  out.Add("SUBFOLDER", ValueWriter::Green(out.Coded(p.SOURCE_SUBFOLDER, {{"Y", 63}}, 62)));
  out.Add("INCL", out.List(p.SOURCE_INCLUDES, 66));
  out.Add("EXCL", out.List(p.SOURCE_EXCLUDES, 69));
  out.Add("SYSHID", out.Coded(p.SOURCE_SYSTEM, {{"Y", 227}}, 226));
  out.Add("SORTFILES", out.Menu("sortfiles", p.SORT_FILES));
  out.Add("SORTFOLDERS", out.Menu("sortfolders", p.SORT_FOLDERS));
}

// Empty widths of the size, date and custom columns get a text of their own, because an empty
// value is how a left-out column is stored. The table and name column widths are shown as they
// are, so they would appear blank if StoreShownDefaults had not filled them.
void AddTableValues(ValueWriter& out, const CProject& p, const CLanguageTable& lang) {
  out.Add("MODE", ValueWriter::Green(out.Escaped(ModeText(p, lang))));
  out.Add("TABLE", out.Escaped(p.TABLE_WIDTH));
  out.Add("WALIGN", out.Menu("walign", p.TABLE_ALIGN));
  out.Add("WSIZE", out.OrEntry(p.TABLE_WSIZE, 82));
  out.Add("WFILE", out.Escaped(p.TABLE_WFILE));
  out.Add("WDATE", out.OrEntry(p.TABLE_WDATE, 87));
  out.Add("WCUSTOM", out.OrEntry(p.TABLE_WCUSTOM, 90));
  out.Add("COLORDER", out.Menu("colorder", p.TABLE_COLORDER));
  out.Add("SUMMARY", out.Coded(p.TABLE_SUMMARY, {{"Y", 94}}, 95));
  out.Add("HEADER", out.Coded(p.TABLE_HEADER, {{"Y", 98}}, 99));
}

void AddLinkValues(ValueWriter& out, const CProject& p) {
  out.Add("LINKFILES", out.Menu("linkfiles", p.LINK_FILES));
  out.Add("LINKPREFIX", out.Escaped(p.LINK_PREFIX));
  out.Add("LINKHOME", out.Coded(p.LINK_HOME, {{"Y", 132}}, 133));
  out.Add("LINKURL", out.Escaped(p.LINK_HOMEURL));
  out.Add("LINKTOP", out.Coded(p.LINK_TOP, {{"Y", 502}}, 503));
  out.Add("LINKUP", out.Coded(p.LINK_UP, {{"Y", 506}}, 507));
  out.Add("CONVSPACES", out.Coded(p.LINK_SPACES, {{"Y", 139}}, 138));
  out.Add("CONVURI", out.Menu("converturi", p.LINK_LINKS));
  out.Add("CONVFN", out.Menu("convertfn", p.LINK_FILENAMES));
}

void AddFormatValues(ValueWriter& out, const CProject& p) {
  out.Add("DATEFORMAT", out.Menu("dateformat", p.MISC_DATEFORMAT));
  out.Add("CREATEDATE", out.Coded(p.MISC_CREATEDATE, {{"Y", 174}}, 175));
  out.Add("SIZEUNIT", out.Menu("sizeunit", p.MISC_SIZEUNIT));
  // A separator outside the menu has no fallback.
  const int separator = MenuValueEntry("sizets", p.MISC_SIZETS);
  // The literal word is shown when neither the value nor a fallback is found, which keeps -1 away
  // from the language table.
  out.Add("SIZETS", separator >= 0 ? out.Menu("sizets", p.MISC_SIZETS) : std::string("undefined"));
  out.Add("FOLDERSIZE", out.Coded(p.MISC_FOLDERSIZE, {{"Y", 248}}, 249));
}

void AddTextValues(ValueWriter& out, const CProject& p) {
  // The pairs point at the project's strings and copy nothing, so they must not outlive the
  // project passed in.
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"MAINTITLE", &p.TEXT_MAINTITLE}, {"FOLDERTITLE", &p.TEXT_FOLDERTITLE},
      {"ROOTTEXT", &p.TEXT_ROOT},       {"HOMETEXT", &p.TEXT_HOME},
      {"UPTEXT", &p.TEXT_UP},           {"COLSIZE", &p.TEXT_COLSIZE},
      {"COLFILE", &p.TEXT_COLFILE},     {"COLDATE", &p.TEXT_COLDATE},
      {"COLDESC", &p.TEXT_COLDESC},     {"TEXTTOTAL", &p.TEXT_TOTAL},
      {"TEXTIN", &p.TEXT_IN},           {"TEXTFILE", &p.TEXT_FILE},
      {"FONTFAM", &p.CSS_FONTFAM},      {"FONTSIZE", &p.CSS_FONTSIZE},
  };
  for (const auto& [id, text] : texts) out.Add(id, out.Escaped(*text));
}

// Colours, the grid value among them, go through WithSwatch; the heading sizes are plain escaped
// text.
void AddStyleValues(ValueWriter& out, const CProject& p) {
  out.Add("EXTERNCSS", out.Coded(p.CSS_EXTERN, {{"Y", 253}}, 252));
  out.Add("GRIDNTH", out.WithSwatch(p.CSS_GRIDNTH));
  out.Add("CSSLINES", out.Coded(p.CSS_LINES, {{"Y", 260}}, 261));
  const std::pair<std::string_view, const std::string*> colours[] = {
      {"LINKCOLOR", &p.CSS_LINKCOLOR}, {"HOVERCOLOR", &p.CSS_HOVERCOLOR},
      {"FLCOLOR", &p.CSS_FLCOLOR},     {"FSCOLOR", &p.CSS_FSCOLOR},
      {"TEXTCOLOR", &p.CSS_TEXTCOLOR}, {"BACKCOLOR", &p.CSS_BACKCOLOR},
      {"LINECOLOR", &p.CSS_LINECOLOR}, {"H1COLOR", &p.CSS_H1COLOR},
      {"H2COLOR", &p.CSS_H2COLOR},     {"H3COLOR", &p.CSS_H3COLOR},
  };
  for (const auto& [id, text] : colours) out.Add(id, out.WithSwatch(*text));
  const std::pair<std::string_view, const std::string*> sizes[] = {
      {"H1SIZE", &p.CSS_H1SIZE}, {"H2SIZE", &p.CSS_H2SIZE}, {"H3SIZE", &p.CSS_H3SIZE}};
  for (const auto& [id, text] : sizes) out.Add(id, out.Escaped(*text));
}

// The opt-in page forms, off unless exactly "Y" as the run reads them.
void AddPageFormValues(ValueWriter& out, const CProject& p) {
  out.Add("JSON", out.Coded(p.OUTPUT_JSON, {{"Y", kJsonListingOnEntry}}, kJsonListingOffEntry));
  out.Add("FILTER", out.Coded(p.TABLE_FILTER, {{"Y", kFilterSortOnEntry}}, kFilterSortOffEntry));
  out.Add("SEARCH", out.Coded(p.TABLE_SEARCH, {{"Y", kSearchOnEntry}}, kSearchOffEntry));
  out.Add("MODERN", out.Coded(p.CSS_MODERN, {{"Y", kModernLookOnEntry}}, kModernLookOffEntry));
}

}  // namespace

// Fills in only what is empty and leaves Saved unchanged. "100%" is also what ShapeValue stores
// for a blank table width, so both ways lead to the same value.
void StoreShownDefaults(CProject& project) {
  if (project.TABLE_WIDTH.empty()) project.TABLE_WIDTH = "100%";
  if (project.TABLE_WFILE.empty()) project.TABLE_WFILE = "auto";
}

std::vector<PageValue> ProjectValues(const CProject& project, const CLanguageTable& lang,
                                     std::string_view program_folder) {
  ValueWriter out(lang);
  out.Add("FILE_NAME", out.Escaped(project.FileName));
  out.Add("FILE_PATH", out.OrEntry(project.FilePath, kNotSet));
  // The three parts are joined before the test, so the text for an unset path appears only when
  // all of them are empty; a title alone is shown as it is.
  out.Add("OUTPUT_PATH",
          out.OrEntry(project.OUTPUT_FOLDER + project.OUTPUT_TITLE + project.OUTPUT_EXT, kNotSet));
  out.Add("COMMAND", CommandHtml(project, lang, program_folder));
  out.Add("WATCH", WatchHtml(project, lang, program_folder));
  AddSourceValues(out, project);
  AddTableValues(out, project, lang);
  AddLinkValues(out, project);
  AddFormatValues(out, project);
  AddTextValues(out, project);
  AddStyleValues(out, project);
  AddPageFormValues(out, project);
  return out.Take();
}

}  // namespace tavolin
