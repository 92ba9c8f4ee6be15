#include "listing/search/search_fold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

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

const std::array<FoldedUnits, kTableEnd>& FoldTable() {
  static const std::array<FoldedUnits, kTableEnd> table = [] {
    std::array<FoldedUnits, kTableEnd> made{};
    for (char32_t c = 0; c < kTableEnd; ++c) {
      std::string one;
      icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(one);
      const icu::UnicodeString folded = icu::UnicodeString::fromUTF8(FoldForSearch(one));
      FoldedUnits& entry = made[c];
      entry.count = static_cast<uint8_t>(std::min<int32_t>(folded.length(), 3));
      for (uint8_t i = 0; i < entry.count; ++i) entry.units[i] = folded.charAt(i);
    }
    return made;
  }();
  return table;
}

// Folds from the table; false, with `out` as it was, when a code point lies
// beyond it or a byte is not UTF-8.
bool AppendFoldedFromTable(std::string_view name, std::u16string& out) {
  const auto& table = FoldTable();
  const size_t start = out.size();
  // No code point below the table's end folds to more units than its bytes.
  out.resize(start + name.size());
  char16_t* folded = out.data() + start;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t at = 0; at < length;) {
    if (bytes[at] < 0x80) {  // the table's first row, without a look
      const uint8_t c = bytes[at++];
      *folded++ = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      continue;
    }
    const int32_t from = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0 || c >= static_cast<UChar32>(kTableEnd) || table[c].count == 3 ||
        table[c].count > at - from) {
      out.resize(start);
      return false;
    }
    folded = std::copy(table[c].units.data(), table[c].units.data() + table[c].count, folded);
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
