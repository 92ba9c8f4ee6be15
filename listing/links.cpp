/*
 * Builds page paths, link addresses and escaped HTML for folders and files from the project's
 * settings. The mode decides how a folder is reached: by a fragment, by a page of its own in the
 * output folder (mode 2) or by one in a numbered subfolder (mode 3). Names pass through
 * AppendNameText for display and AppendNameAddress for addresses. File links reuse a start that
 * PrepareFolder works out for the last relPath; this state changes without a lock, so threads that
 * write file links need a Links object each.
 */
#include "listing/links.h"

#include <array>

#include "base/text.h"
#include "base/html_escape.h"
#include "project/look_values.h"
#include "listing/tree/tree.h"
#include "project/field_rules.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

char ConvertCase(char c, LetterCase letterCase) {
  if (letterCase == LetterCase::Lower) return AsciiLowerChar(c);
  if (letterCase == LetterCase::Upper) return AsciiUpperChar(c);
  return c;
}

std::string ConvertCase(std::string_view text, LetterCase letterCase) {
  if (letterCase == LetterCase::Lower) return AsciiLower(text);
  if (letterCase == LetterCase::Upper) return AsciiUpper(text);
  return std::string(text);
}

void AppendPercent(std::string& out, unsigned char byte) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// A raw # or ? would end the path, and a raw % would read as an escape. AppendNameAddress handles
// & itself, as an entity.
bool NeedsPercent(unsigned char c) {
  switch (c) {
    case '%': case '#': case '?': case '"': case '<': case '>': case '\\':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

void ReplaceSchemeStart(std::string& address, std::string_view scheme,
                        const std::string& replacement) {
  if (address.starts_with(scheme)) address.replace(0, scheme.size(), replacement);
}

// Appends `run`, which holds ASCII only, in the letter case asked for.
void AppendAsciiRun(std::string& out, std::string_view run, LetterCase letterCase) {
  const size_t start = out.size();
  out.append(run);
  if (letterCase == LetterCase::Keep) return;
  for (size_t i = start; i < out.size(); ++i) out[i] = ConvertCase(out[i], letterCase);
}

// The length of the run at the start of `text` of ASCII bytes that stand as
// they are, which is most of nearly every name; copying runs instead of
// single characters is what makes long names cheap.
template <typename Special>
size_t PlainAsciiRun(std::string_view text, Special special) {
  size_t length = 0;
  while (length < text.size()) {
    const auto c = static_cast<unsigned char>(text[length]);
    if (c >= 0x80 || special(c)) break;
    ++length;
  }
  return length;
}

bool SpecialInText(unsigned char c) { return c == '&' || c == '<' || c == '>' || c == '"'; }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// RFC 3986 does not allow these raw in a path; Links has them percent-encoded only in the modern
// look.
bool NotInStrictAddress(unsigned char c) {
  switch (c) {
    case '[': case ']': case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

// U+2400 + c for the C0 controls, U+2421 for DEL: three bytes E2 90 xx.
void AppendControlSymbol(std::string& out, unsigned char c) {
  out += '\xE2';
  out += '\x90';
  // A newline, 0x0A, gives 0x8A as the last byte: U+240A.
  out += static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);
}

}  // namespace

LetterCase LetterCaseOf(const std::string& code) {
  if (code == "U") return LetterCase::Upper;
  if (code == "L") return LetterCase::Lower;
  return LetterCase::Keep;
}

// Each turn takes a plain run, one special character or one UTF-8 sequence off the front. Letter
// case touches only the plain runs, so entities stay intact and non-ASCII letters keep their case:
// a&b in upper case gives A&amp;B.
void AppendNameText(std::string& out, std::string_view name, LetterCase letterCase,
                    bool controlsVisible) {
  const auto special = [controlsVisible](unsigned char c) {
    return SpecialInText(c) || (controlsVisible && IsControl(c));
  };
  while (!name.empty()) {
    const size_t plain = PlainAsciiRun(name, special);
    if (plain > 0) {
      AppendAsciiRun(out, name.substr(0, plain), letterCase);
      name.remove_prefix(plain);
      continue;
    }
    switch (name.front()) {
      case '&': out += "&amp;"; name.remove_prefix(1); continue;
      case '<': out += "&lt;"; name.remove_prefix(1); continue;
      case '>': out += "&gt;"; name.remove_prefix(1); continue;
      case '"': out += "&quot;"; name.remove_prefix(1); continue;
      default: break;
    }
    // Without controlsVisible a control character counts as plain and was copied with the run
    // above.
    if (const auto c = static_cast<unsigned char>(name.front()); controlsVisible && IsControl(c)) {
      AppendControlSymbol(out, c);
      name.remove_prefix(1);
      continue;
    }
    // Only bytes from 0x80 up get here; an invalid sequence becomes one replacement character,
    // whatever its length.
    bool valid = false;
    const size_t length = Utf8SequenceAt(name, valid);
    out.append(valid ? name.substr(0, length) : kReplacementCharacter);
    name.remove_prefix(length);
  }
}

// The result is meant for a quoted HTML attribute. A slash passes as it is, so a whole folder path
// can be given. With spacesEncoded, a b#1.txt gives a%20b%231.txt.
void AppendNameAddress(std::string& out, std::string_view name, LetterCase letterCase,
                       bool spacesEncoded, bool strict) {
  const auto special = [spacesEncoded, strict](unsigned char c) {
    return NeedsPercent(c) || c == '&' || (c == ' ' && spacesEncoded) ||
           (strict && NotInStrictAddress(c));
  };
  while (!name.empty()) {
    const size_t plain = PlainAsciiRun(name, special);
    if (plain > 0) {
      AppendAsciiRun(out, name.substr(0, plain), letterCase);
      name.remove_prefix(plain);
      continue;
    }
    const auto c = static_cast<unsigned char>(name.front());
    if (c < 0x80) {
      if (c == '&') {
        out += "&amp;";
      } else {
        AppendPercent(out, c);
      }
      name.remove_prefix(1);
      continue;
    }
    bool valid = false;
    const size_t length = Utf8SequenceAt(name, valid);
    if (valid) {
      out.append(name.substr(0, length));
    } else {
      // Unlike in the shown text, the real bytes must survive for the link to reach the file: byte
      // E9 becomes %E9.
      for (size_t i = 0; i < length; ++i) AppendPercent(out, static_cast<unsigned char>(name[i]));
    }
    name.remove_prefix(length);
  }
}

// Keeps a reference, so the project must outlive the object; the codes are compared once here, not
// for each name.
Links::Links(const CProject& project)
    : project_(project),
      nameCase_(LetterCaseOf(project.LINK_FILENAMES)),
      linkCase_(LetterCaseOf(project.LINK_LINKS)),
      spacesEncoded_(project.LINK_SPACES == "Y"),
      modern_(ModernLookOn(project)),
      mode_(project.TABLE_MODE) {}

std::string Links::MainPagePath() const {
  return project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + project_.OUTPUT_EXT;
}

std::string Links::Mode2PagePath(uint64_t id) const {
  return project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + "-" + std::to_string(id) +
         project_.OUTPUT_EXT;
}

// A thousand ids share a subfolder: id 12345 goes to 12, as list--/12/list-12345.html for the
// title list. FolderHref builds the same path for links, so the two must change together.
std::string Links::Mode3PagePath(uint64_t id) const {
  return BucketFolderPath(id / 1000) + "/" + project_.OUTPUT_TITLE + "-" + std::to_string(id) +
         project_.OUTPUT_EXT;
}

std::string Links::FolderPagePath(uint64_t id) const {
  return mode_ == 3 ? Mode3PagePath(id) : Mode2PagePath(id);
}

std::string Links::BucketRootPath() const {
  return project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + "--";
}

std::string Links::BucketFolderPath(uint64_t bucket) const {
  return BucketRootPath() + "/" + std::to_string(bucket);
}

std::string Links::StyleSheetPath() const {
  return project_.OUTPUT_FOLDER + project_.OUTPUT_TITLE + ".css";
}

std::string Links::FolderPageName(uint64_t id) const {
  return project_.OUTPUT_TITLE + "-" + std::to_string(id) + project_.OUTPUT_EXT;
}

std::string Links::FolderHref(uint64_t id) const {
  // Id 12 gives #F12F, with no page name before it.
  if (mode_ != 2 && mode_ != 3) return "#F" + std::to_string(id) + "F";
  // Folder 1 is the top folder, which the main page shows in these modes; TopLink relies on the
  // same id.
  if (id == 1) return project_.OUTPUT_TITLE + project_.OUTPUT_EXT;
  if (mode_ == 2) return FolderPageName(id);
  return project_.OUTPUT_TITLE + "--/" + std::to_string(id / 1000) + "/" + FolderPageName(id);
}

std::string Links::DisplayName(std::string_view text) const { return ConvertCase(text, nameCase_); }

std::string Links::UrlPart(std::string_view text) const {
  std::string out = ConvertCase(text, linkCase_);
  if (spacesEncoded_) ReplaceAll(out, " ", "%20");
  return out;
}

std::string Links::NameText(std::string_view name) const {
  std::string out;
  out.reserve(name.size());
  AppendNameText(out, name, nameCase_, modern_);
  return out;
}

// The title and extension of the pages are the user's: escaped like every
// other attribute value.
std::string Links::FolderHrefAttribute(uint64_t id) const { return HtmlEscape(FolderHref(id)); }

std::string Links::SubfolderLink(const CFolderNode& folder) const {
  return "<a href=\"" + FolderHrefAttribute(folder.Id) + "\">" + NameText(folder.Name) + "/</a>";
}

std::string Links::UpLink(uint64_t parentId) const {
  return "<a class=\"lnkup\" href=\"" + FolderHrefAttribute(parentId) + "\">" +
         HtmlEscape(project_.TEXT_UP) + "</a>";
}

std::string Links::TopLink() const {
  return "<a class=\"lnkup\" href=\"" + FolderHrefAttribute(1) + "\">" +
         HtmlEscape(project_.TEXT_ROOT) + "</a>";
}

// An address that would run a script (javascript:, data:) is not written.
std::string Links::HomeLink() const {
  const bool acceptable = CheckValue(FieldKind::kHomeAddress, project_.LINK_HOMEURL).acceptable();
  return "<p><a class=\"lnkho\" href=\"" +
         (acceptable ? HtmlEscape(project_.LINK_HOMEURL) : std::string()) + "\">" +
         HtmlEscape(project_.TEXT_HOME) + "</a></p>\n";
}

// A prefix that would make every file link run a script, or leave its
// attribute, gives way to the default prefix.
std::string Links::PrefixAttribute() const {
  const bool acceptable =
      CheckValue(FieldKind::kAddressPrefix, project_.LINK_PREFIX).acceptable();
  // Escaping comes last, so that the letter case cannot change the name of an entity.
  return HtmlEscape(UrlPart(acceptable ? std::string_view(project_.LINK_PREFIX) : "./"));
}

std::string Links::FileLink(std::string_view relPath, const CFileEntry& file) {
  std::string out;
  AppendFileLink(out, relPath, file);
  return out;
}

// The prefix joins the folder path, which begins with "/": backslashes of the
// prefix become slashes and doubled slashes one, then an absolute prefix gets
// back the double slash of its scheme. Only the address is touched; the names
// in it are percent-encoded and hold neither character.
void Links::PrepareFolder(std::string_view relPath) {
  // Tells an empty relPath already worked out from no folder yet.
  prepared_ = true;
  preparedRelPath_ = relPath;

  addressBase_ = PrefixAttribute();
  AppendNameAddress(addressBase_, relPath, linkCase_, spacesEncoded_, modern_);
  // Backslashes go first, so that doubled ones are folded too. The default prefix ./ and the path
  // /docs/ join as .//docs/ and become ./docs/.
  ReplaceAll(addressBase_, "\\", "/");
  ReplaceAll(addressBase_, "//", "/");
  struct Scheme {
    std::array<std::string_view, 3> forms;
    std::string_view full;
  };
  static constexpr std::array<Scheme, 4> kSchemes{{
      {{"http:/", "HTTP:/", "Http:/"}, "http://"},
      {{"https:/", "HTTPS:/", "Https:/"}, "https://"},
      {{"ftp:/", "FTP:/", "Ftp:/"}, "ftp://"},
      {{"ftps:/", "FTPS:/", "Ftps:/"}, "ftps://"},
  }};
  for (const Scheme& scheme : kSchemes) {
    const std::string replacement = UrlPart(scheme.full);
    for (const std::string_view form : scheme.forms) {
      ReplaceSchemeStart(addressBase_, form, replacement);
    }
  }

  textBase_.clear();
  // Only mode 1 shows the folder path before the file name; /docs/ is shown as docs/.
  if (mode_ == 1) {
    std::string_view path = relPath;
    if (path.starts_with('/')) path.remove_prefix(1);
    AppendNameText(textBase_, path, nameCase_, modern_);
  }
}

// The reference is to the stored start, so a later call with another relPath changes the text
// behind it.
const std::string& Links::FileAddressStart(std::string_view relPath) {
  if (!prepared_ || preparedRelPath_ != relPath) PrepareFolder(relPath);
  return addressBase_;
}

// No separator is added between the stored start and the name, so one of them has to bring it. In
// mode 1 with spaces encoded, prefix ./, relPath /docs/ and name a b.txt give the address
// ./docs/a%20b.txt and the text docs/a b.txt.
void Links::AppendFileLink(std::string& out, std::string_view relPath, const CFileEntry& file) {
  // Files of one folder in a row cost one comparison each; a new relPath rebuilds the start.
  if (!prepared_ || preparedRelPath_ != relPath) PrepareFolder(relPath);
  const bool linked = project_.LINK_FILES != "N";
  if (linked) {
    out += "<a href=\"";
    out += addressBase_;
    AppendNameAddress(out, file.Name, linkCase_, spacesEncoded_, modern_);
    out += project_.LINK_FILES == "YO" ? "\" target=\"_blank\">" : "\">";
  }
  std::string_view name = file.Name;
  if (mode_ == 1) {
    out += textBase_;
    // With no folder path in front, the name's own slash would otherwise open the text.
    if (relPath.empty() && name.starts_with('/')) name.remove_prefix(1);
  }
  AppendNameText(out, name, nameCase_, modern_);
  if (linked) out += "</a>";
}

}  // namespace tavolin
