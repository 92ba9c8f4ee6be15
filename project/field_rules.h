// What each project field may hold. One definition for the window's prompts,
// which refuse a value up front, and for the page writer, which is the last
// guard against a hand-edited or foreign project file.
#pragma once

#include <string>
#include <string_view>

namespace tavolin {

enum class FieldKind {
  kStyleValue,     // colours, lengths, font lists: one style-sheet declaration value
  kAddressPrefix,  // LINK.PREFIX: the start of every file address
  kHomeAddress,    // LINK.HOMEURL
  kFileNamePart,   // OUTPUT.TITLE, OUTPUT.EXT: part of a file name in the output folder
  kFolderPath,     // SOURCE.FOLDER, OUTPUT.FOLDER
  kFree,           // texts (escaped where written) and codes (compared exactly)
};

// The kind of a field named SECTION.KEY or SECTION_KEY, letter case ignored.
// Unknown names are kFree.
FieldKind KindOfField(std::string_view field);

enum class FieldProblem {
  kNone,
  kRefusedCharacter,  // `refused` lists them
  kUnclosedQuote,     // a style value opens a quoted string it does not close
  kCommentMark,       // a style value holds "/*" or "*/"
  kScheme,            // an address with a scheme other than the allowed ones
};

struct FieldVerdict {
  FieldProblem problem = FieldProblem::kNone;
  // The refused characters found in the value, each once, in order of first
  // appearance (raw bytes; control characters included).
  std::string refused;

  bool acceptable() const { return problem == FieldProblem::kNone; }
};

FieldVerdict CheckValue(FieldKind kind, std::string_view value);
FieldVerdict CheckFieldValue(std::string_view field, std::string_view value);

// The printable characters a value of this kind may never hold, as a prompt
// can show them. Beyond these, style values and addresses refuse every control
// character (line breaks, tabs), and file name parts and folders the NUL byte.
std::string_view RefusedCharactersOf(FieldKind kind);

// The scheme rule of a home address: http:, https: and file: addresses and
// relative ones (no scheme); never javascript:, data: or any other scheme.
// Letter case is ignored, as browsers ignore it; leading blanks are skipped.
bool HasAllowedHomeScheme(std::string_view address);
// The same for a link prefix, which may also name an ftp: or ftps: server.
bool HasAllowedPrefixScheme(std::string_view address);

// One English line for a log or standard error, e.g.
// "CSS.TEXTCOLOR holds characters a style sheet value cannot take: ; }".
std::string DescribeProblem(std::string_view field, const FieldVerdict& verdict);

}  // namespace tavolin
