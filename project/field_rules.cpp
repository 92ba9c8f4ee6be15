/*
 * Sorts project fields into kinds by name and tests a value against the rules of its kind,
 * answering with a verdict and never altering the value. CheckFieldValue asks KindOfField for the
 * kind and passes it to CheckValue, which picks a plain character scan, the style check or the
 * address check. The last two run the character scan first and apply their own rule only when it
 * passes, so a verdict names one problem. DescribeProblem turns that verdict into a line of text.
 * The functions share nothing but constant tables.
 */
#include "project/field_rules.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace tavolin {
namespace {

// A style value stands between "name: " and ";" in a rule of a <style>
// element or of the style sheet file: none of these may end the declaration,
// the rule or the element, or escape the next character.
constexpr std::string_view kStyleRefused = ";{}<>\\";
// Addresses go into a double-quoted attribute.
constexpr std::string_view kAddressRefused = "\"<>`";
// A slash would turn a name part into a path through a further folder.
constexpr std::string_view kFileNameRefused = "/";

// Names stand in upper case with an underscore, the form KindOfField brings its argument to; a
// field left out here counts as kFree. The count must match the entries: one set too high would
// add entries with an empty name and the first kind, kStyleValue.
constexpr std::array<std::pair<std::string_view, FieldKind>, 27> kFieldKinds{{
    {"CSS_FONTSIZE", FieldKind::kStyleValue},   {"CSS_FONTFAM", FieldKind::kStyleValue},
    {"CSS_GRIDNTH", FieldKind::kStyleValue},    {"CSS_FSCOLOR", FieldKind::kStyleValue},
    {"CSS_FLCOLOR", FieldKind::kStyleValue},    {"CSS_LINKCOLOR", FieldKind::kStyleValue},
    {"CSS_HOVERCOLOR", FieldKind::kStyleValue}, {"CSS_BACKCOLOR", FieldKind::kStyleValue},
    {"CSS_TEXTCOLOR", FieldKind::kStyleValue},  {"CSS_LINECOLOR", FieldKind::kStyleValue},
    {"CSS_H1COLOR", FieldKind::kStyleValue},    {"CSS_H2COLOR", FieldKind::kStyleValue},
    {"CSS_H3COLOR", FieldKind::kStyleValue},    {"CSS_H1SIZE", FieldKind::kStyleValue},
    {"CSS_H2SIZE", FieldKind::kStyleValue},     {"CSS_H3SIZE", FieldKind::kStyleValue},
    {"TABLE_WIDTH", FieldKind::kStyleValue},    {"TABLE_WSIZE", FieldKind::kStyleValue},
    {"TABLE_WFILE", FieldKind::kStyleValue},    {"TABLE_WDATE", FieldKind::kStyleValue},
    {"TABLE_WCUSTOM", FieldKind::kStyleValue},  {"LINK_PREFIX", FieldKind::kAddressPrefix},
    {"LINK_HOMEURL", FieldKind::kHomeAddress},  {"OUTPUT_TITLE", FieldKind::kFileNamePart},
    {"OUTPUT_EXT", FieldKind::kFileNamePart},   {"OUTPUT_FOLDER", FieldKind::kFolderPath},
    {"SOURCE_FOLDER", FieldKind::kFolderPath},
}};

bool IsControl(char c) {
  // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
  // character without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

void NoteRefused(FieldVerdict& verdict, char c) {
  verdict.problem = FieldProblem::kRefusedCharacter;
  // Keeps each character once, in order of appearance: "a;b};" leaves ";}".
  if (verdict.refused.find(c) == std::string::npos) verdict.refused += c;
}

// Characters refused one by one: the listed ones, and control characters
// (all of them, or only NUL).
FieldVerdict CheckCharacters(std::string_view value, std::string_view refused, bool controls) {
  FieldVerdict verdict;
  // The scan goes on after a hit, so the verdict lists every refused character at once.
  for (const char c : value) {
    // With `controls` false a tab or line break passes, but NUL does not, because a path handed on
    // as a C string would end there.
    const bool control = controls ? IsControl(c) : c == '\0';
    if (control || refused.find(c) != std::string_view::npos) NoteRefused(verdict, c);
  }
  return verdict;
}

// A quote opens a string that must close on the value, or the string would
// swallow the declarations after it.
bool QuotesClosed(std::string_view value) {
  char open = 0;
  for (const char c : value) {
    if (open == 0 && (c == '"' || c == '\'')) {
      open = c;
    } else if (c == open) {
      open = 0;
    }
  }
  return open == 0;
}

FieldVerdict CheckStyleValue(std::string_view value) {
  FieldVerdict verdict = CheckCharacters(value, kStyleRefused, true);
  if (!verdict.acceptable()) return verdict;
  // Comment marks are refused even inside a quoted string, and are reported ahead of an unclosed
  // quote.
  if (value.find("/*") != std::string_view::npos || value.find("*/") != std::string_view::npos) {
    verdict.problem = FieldProblem::kCommentMark;
  } else if (!QuotesClosed(value)) {
    verdict.problem = FieldProblem::kUnclosedQuote;
  }
  return verdict;
}

// The scheme of an address as a browser reads it: leading blanks and control
// characters skipped, tabs and line breaks inside ignored, letter case
// ignored. Empty when the address is relative.
std::string SchemeOf(std::string_view address) {
  size_t i = 0;
  while (i < address.size() && static_cast<unsigned char>(address[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < address.size(); ++i) {
    const char c = address[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // The first colon ends the scheme: " Java\tScript:x", with a real tab, gives "javascript".
    if (c == ':') return scheme;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // A scheme starts with a letter, and a character that cannot belong to one before the colon
    // makes the address relative: "a/b:c" and "1a:b" both give an empty result.
    if (!letter && (scheme.empty() || !other)) return {};
    scheme += AsciiLowerChar(c);
  }
  return {};
}

// Compares exactly against names that must be lower case, as SchemeOf lowers what it collects. The
// size test also lets through relative addresses, whose scheme is empty.
template <size_t N>
bool HasSchemeAmong(std::string_view address, const std::array<std::string_view, N>& allowed) {
  const std::string scheme = SchemeOf(address);
  // A single letter is a drive letter of a Windows path, not a scheme that runs anything.
  if (scheme.size() <= 1) return true;
  for (const std::string_view name : allowed) {
    if (scheme == name) return true;
  }
  return false;
}

FieldVerdict CheckAddress(std::string_view value, bool prefix) {
  FieldVerdict verdict = CheckCharacters(value, kAddressRefused, true);
  // Control characters end the check here, so the skipping of tabs and line breaks in SchemeOf
  // matters only to direct callers of the two public scheme functions.
  if (!verdict.acceptable()) return verdict;
  if (!(prefix ? HasAllowedPrefixScheme(value) : HasAllowedHomeScheme(value))) {
    verdict.problem = FieldProblem::kScheme;
  }
  return verdict;
}

std::string Printable(std::string_view characters) {
  std::string out;
  for (const char c : characters) {
    if (!out.empty()) out += ' ';
    if (c == '\n') {
      out += "line break";
    } else if (IsControl(c)) {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      // Two hex digits suffice, as control characters lie below 0x80: a tab becomes U+0009, and
      // 0x7F becomes U+007F.
      out += "U+00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

FieldKind KindOfField(std::string_view field) {
  // Both spellings meet in one form: "css.textcolor" and "CSS_TEXTCOLOR" find the same entry.
  std::string name = AsciiUpper(field);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  for (const auto& [known, kind] : kFieldKinds) {
    if (name == known) return kind;
  }
  return FieldKind::kFree;
}

FieldVerdict CheckValue(FieldKind kind, std::string_view value) {
  switch (kind) {
    case FieldKind::kStyleValue:
      return CheckStyleValue(value);
    case FieldKind::kAddressPrefix:
      return CheckAddress(value, true);
    case FieldKind::kHomeAddress:
      return CheckAddress(value, false);
    case FieldKind::kFileNamePart:
      return CheckCharacters(value, kFileNameRefused, false);
    case FieldKind::kFolderPath:
      // With an empty refused set, NUL alone is turned away; slashes must pass in a folder path.
      return CheckCharacters(value, {}, false);
    case FieldKind::kFree:
      break;
  }
  return {};
}

FieldVerdict CheckFieldValue(std::string_view field, std::string_view value) {
  return CheckValue(KindOfField(field), value);
}

// Returns the same constants CheckValue scans with, so prompt and check agree. A new kind with
// refused characters needs a case in both switches, or the default here reports none.
std::string_view RefusedCharactersOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::kStyleValue:
      return kStyleRefused;
    case FieldKind::kAddressPrefix:
    case FieldKind::kHomeAddress:
      return kAddressRefused;
    case FieldKind::kFileNamePart:
      return kFileNameRefused;
    default:
      return {};
  }
}

bool HasAllowedHomeScheme(std::string_view address) {
  static constexpr std::array<std::string_view, 3> kAllowed{"http", "https", "file"};
  return HasSchemeAmong(address, kAllowed);
}

bool HasAllowedPrefixScheme(std::string_view address) {
  static constexpr std::array<std::string_view, 5> kAllowed{"http", "https", "file", "ftp",
                                                            "ftps"};
  return HasSchemeAmong(address, kAllowed);
}

std::string DescribeProblem(std::string_view field, const FieldVerdict& verdict) {
  const std::string name(field);
  switch (verdict.problem) {
    case FieldProblem::kNone:
      // An acceptable verdict gives an empty text.
      return {};
    case FieldProblem::kRefusedCharacter:
      return name + " holds characters it may not hold: " + Printable(verdict.refused);
    case FieldProblem::kUnclosedQuote:
      return name + " opens a quotation it does not close";
    case FieldProblem::kCommentMark:
      return name + " holds a comment mark (/* or */)";
    case FieldProblem::kScheme:
      return name + " is an address of a kind that is never written into a page "
                    "(such as javascript: or data:)";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn about a problem left out.
  return {};
}

}  // namespace tavolin
