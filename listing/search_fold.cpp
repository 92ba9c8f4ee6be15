#include "listing/search_fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.h"

namespace tavolin {
namespace {

// Below this code point a name is folded one code point at a time from a
// table: lowering these letters needs no context, and their decompositions
// only add the accents the fold removes, so the whole name folds as its code
// points do.
constexpr char32_t kTableEnd = 0x250;

struct FoldedUnits {
  uint8_t count = 0;
  std::array<char16_t, 3> units{};
};

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

const std::array<FoldedUnits, kTableEnd>& FoldTable() {
  static const std::array<FoldedUnits, kTableEnd> table = [] {
    std::array<FoldedUnits, kTableEnd> made{};
    for (char32_t c = 0; c < kTableEnd; ++c) {
      const icu::UnicodeString folded = icu::UnicodeString::fromUTF8(FoldForSearch(Utf8Of(c)));
      FoldedUnits& entry = made[c];
      entry.count = static_cast<uint8_t>(std::min<int32_t>(folded.length(), 3));
      for (uint8_t i = 0; i < entry.count; ++i) entry.units[i] = folded.charAt(i);
    }
    return made;
  }();
  return table;
}

// The code point of the well-formed sequence at the start of `text`, and its
// length; nullopt for an ill-formed one.
std::optional<std::pair<char32_t, size_t>> CodePointAt(std::string_view text) {
  bool valid = false;
  const size_t length = Utf8SequenceAt(text, valid);
  if (!valid) return std::nullopt;
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  char32_t c = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return std::pair{c, length};
}

// Folds from the table; false, with `out` as it was, when a code point lies
// beyond it or a byte is not UTF-8.
bool AppendFoldedFromTable(std::string_view name, std::u16string& out) {
  const auto& table = FoldTable();
  const size_t start = out.size();
  // No code point below the table's end folds to more units than its bytes.
  out.resize(start + name.size());
  char16_t* folded = out.data() + start;
  size_t at = 0;
  while (at < name.size()) {
    const auto c = static_cast<unsigned char>(name[at]);
    if (c < 0x80) {
      *folded++ = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++at;
      continue;
    }
    char32_t point = 0;
    size_t length = 2;
    // Two bytes, as every Latin letter with an accent is written.
    if (c >= 0xC2 && c < 0xC9 && at + 1 < name.size() &&
        (static_cast<unsigned char>(name[at + 1]) & 0xC0) == 0x80) {
      point = ((c & 0x1F) << 6) | (static_cast<unsigned char>(name[at + 1]) & 0x3F);
    } else {
      const auto sequence = CodePointAt(name.substr(at));
      if (!sequence || sequence->first >= kTableEnd) break;
      point = sequence->first;
      length = sequence->second;
    }
    const FoldedUnits& units = table[point];
    if (units.count == 3 || units.count > length) break;
    folded = std::copy(units.units.data(), units.units.data() + units.count, folded);
    at += length;
  }
  if (at < name.size()) {
    out.resize(start);
    return false;
  }
  out.resize(static_cast<size_t>(folded - out.data()));
  return true;
}

}  // namespace

std::string FoldForSearch(std::string_view name) {
  // Ill-formed bytes become U+FFFD as the pages show them, one per sequence.
  const std::string shown = SanitizeUtf8(name);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(shown.data(), static_cast<int32_t>(shown.size())));
  text.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_SUCCESS(status)) text = decomposed;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    if (unit < 0x0300 || unit > 0x036F) kept.append(unit);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

void AppendFoldedUtf16(std::string_view name, std::u16string& out) {
  if (AppendFoldedFromTable(name, out)) return;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(FoldForSearch(name));
  out.append(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

}  // namespace tavolin
