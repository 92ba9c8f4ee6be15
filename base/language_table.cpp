/*
 * Fills a numbered table of texts from a language file and decides which web addresses may be
 * used. LoadLanguageFile decodes the bytes to UTF-16 units, cuts them into pieces and has
 * ApplyLine parse each one and store its text as UTF-8. A line that does not fit the expected form
 * is skipped without an error, so it costs only its own entry. IsAllowedAddress checks a single
 * address against the same list the loader uses.
 */
#include "base/language_table.h"

#include <array>
#include <string_view>
#include <utility>

#include "base/file_reader.h"
#include "base/text.h"

namespace tavolin {
namespace {

// One read of a line takes at most this many UTF-16 units; the rest of a
// longer line arrives as further lines.
constexpr size_t kMaxPieceUnits = 16383;

constexpr std::string_view kInvalidUrlText = kInvalidAddressText;

// Fragments that make a line look like it holds a web address.
constexpr std::array<std::u16string_view, 12> kAddressFragments = {
    u"www.", u"http://", u"https://", u".com", u".net", u".org",
    u".ru",  u".cn",     u".ms",      u".vu",  u".it",  u".de"};

// A line that looks like an address passes only when it names one of these.
constexpr std::array<std::u16string_view, 8> kAllowedAddresses = {
    u"http://tavolin.example.com", u"https://tavolin.example.com", u"tavolin.example.com",
    u"http://vornat.example.net",  u"vornat.example.net",          u"http://www.example.com",
    u"http://www.example.org",     u"http://www.google.com"};

// An odd last byte is dropped: five bytes give two units. The casts to unsigned char keep bytes
// from 0x80 up from being sign-extended into the other half of the unit.
std::u16string LittleEndianUnits(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return units;
}

// The file as UTF-16 units: UTF-8 only when it starts with its byte-order
// mark, UTF-16 LE otherwise (with or without its mark).
std::u16string DecodeFile(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return LittleEndianUnits(bytes.substr(2));
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return LittleEndianUnits(Utf8ToUtf16Le(SanitizeUtf8(bytes.substr(3))));
  }
  return LittleEndianUnits(bytes);
}

std::string ToUtf8(std::u16string_view units) {
  std::string bytes(units.size() * 2, '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return Utf16LeToUtf8(bytes);
}

bool IsTrailingSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The search goes on behind each match, so inserted text is not replaced again. `from` must not be
// empty, or the search would never advance.
void ReplaceAllUnits(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  std::u16string out;
  out.reserve(text.size());
  size_t last = 0;
  for (size_t pos = text.find(from); pos != std::u16string::npos; pos = text.find(from, last)) {
    out.append(text, last, pos - last);
    out.append(to);
    last = pos + from.size();
  }
  out.append(text, last, std::u16string::npos);
  text = std::move(out);
}

bool ContainsAny(std::u16string_view line, auto const& needles) {
  for (const auto needle : needles) {
    if (line.find(needle) != std::u16string_view::npos) return true;
  }
  return false;
}

// Hands each line to `apply` the way a text-mode reader reads them: CR LF
// reads as LF, and no piece is longer than kMaxPieceUnits (including its LF).
template <typename Apply>
void ForEachPiece(const std::u16string& text, Apply apply) {
  std::u16string piece;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    piece.push_back(c);
    if (c == u'\n' || piece.size() == kMaxPieceUnits) {
      apply(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) apply(std::move(piece));
}

// Stores a line such as `1234=Save` as entry 1234; a later line with the same number replaces the
// text.
void ApplyLine(std::u16string line, CLanguageTable& table) {
  while (!line.empty() && IsTrailingSpace(line.back())) line.pop_back();
  std::erase(line, u'\n');
  // Trailing space was removed before this step, so a text that ends in a written \n keeps its
  // line break.
  ReplaceAllUnits(line, u"\\n", u"\n");
  ReplaceAllUnits(line, u"\\\"", u"\"");
  ReplaceAllUnits(line, u"\\\\", u"\\");
  if (line.empty() || line.starts_with(u"//")) return;
  // The first equals sign must stand at index 4; later ones belong to the text.
  if (line.find(u'=') != 4) return;
  const int number = ParseLeadingInt(ToUtf8(std::u16string_view(line).substr(0, 4)));
  if (number < 0 || number >= CLanguageTable::kSize || line.size() < 6) return;
  const bool suspicious = ContainsAny(line, kAddressFragments);
  if (suspicious && !ContainsAny(line, kAllowedAddresses)) {
    table.Set(number, std::string(kInvalidUrlText));
  } else {
    table.Set(number, ToUtf8(std::u16string_view(line).substr(5)));
  }
}

// Bytes from 0x80 up pass, so UTF-8 letters beyond ASCII are accepted.
bool IsAddressCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return false;
  switch (c) {
    case '"': case '\'': case '<': case '>': case '`': case '\\':
      return false;
    default:
      return true;
  }
}

}  // namespace

bool IsAllowedAddress(std::string_view text) {
  for (const char c : text) {
    if (!IsAddressCharacter(c)) return false;
  }
  const std::u16string units = LittleEndianUnits(Utf8ToUtf16Le(text));
  for (const std::u16string_view allowed : kAllowedAddresses) {
    if (!std::u16string_view(units).starts_with(allowed)) continue;
    if (units.size() == allowed.size()) return true;
    const char16_t next = units[allowed.size()];
    if (next == u'/' || next == u'?' || next == u'#') return true;
  }
  return false;
}

// The result is a reference, so an out-of-range number needs a static empty string that outlives
// the call.
const std::string& CLanguageTable::Text(int n) const {
  static const std::string kEmpty;
  if (n < 0 || n >= kSize) return kEmpty;
  return entries_[static_cast<size_t>(n)];
}

void CLanguageTable::Set(int n, std::string text) {
  if (n < 0 || n >= kSize) return;
  entries_[static_cast<size_t>(n)] = std::move(text);
}

void CLanguageTable::Clear() {
  for (auto& entry : entries_) entry.clear();
}

bool LoadLanguageFile(const std::string& path, CLanguageTable& table) {
  // Clearing comes before the read, so a failed load leaves an empty table and not the previous
  // texts.
  table.Clear();
  std::string bytes;
  if (ReadRegularFile(path, bytes) != ReadResult::kRead) return false;
  ForEachPiece(DecodeFile(bytes),
               [&table](std::u16string line) { ApplyLine(std::move(line), table); });
  return true;
}

}  // namespace tavolin
