/*
 * Writes numbers as base 36 text or as varints, and turns names into the letter classes that
 * pieces are made of. The Put functions write into the caller's memory without a closing zero and
 * return the place after the last character, so one call can go on where another ended.
 */
#include "listing/search/index_format.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "listing/search/search_fold.h"

namespace tavolin {
namespace {

// The class of each ASCII character, upper case as lower.
constexpr std::array<uint8_t, 128> kAsciiLetters = [] {
  std::array<uint8_t, 128> table{};
  for (uint32_t c = 0; c < 128; ++c) table[c] = LetterOf(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}();

}  // namespace

// Digits come out lowest first and so are laid down from the back: 71 gives "z", then "1", and
// "1z" is copied out. The loop body runs once even for 0.
char* PutBase36(char* out, uint64_t value) {
  std::array<char, 16> digits;
  size_t at = digits.size();
  do {
    digits[--at] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    value /= 36;
  } while (value != 0);
  return std::copy(digits.data() + at, digits.data() + digits.size(), out);
}

char* PutSigned36(char* out, int64_t value) {
  if (value >= 0) return PutBase36(out, static_cast<uint64_t>(value));
  *out++ = '-';
  // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart.
  return PutBase36(out, 0 - static_cast<uint64_t>(value));
}

void AppendBase36(std::string& out, uint64_t value) {
  std::array<char, 16> digits;
  out.append(digits.data(), PutBase36(digits.data(), value));
}

// Nine digits stay below 2^32, so converting such a text cannot overflow.
bool IsDigits(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void FoldedLetters(std::string_view name, std::u16string& folded, std::vector<uint32_t>& letters) {
  letters.clear();
  letters.push_back(kStart);
  if (std::all_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (const char c : name) letters.push_back(kAsciiLetters[static_cast<unsigned char>(c)]);
  } else {
    folded.clear();
    AppendFoldedUtf16(name, folded);
    for (size_t i = 0; i < folded.size();) {
      char32_t c = folded[i++];
      // A surrogate pair is joined to count as one letter; half a pair on its own is classed by
      // itself.
      if (U16_IS_LEAD(c) && i < folded.size() && U16_IS_TRAIL(folded[i])) {
        c = U16_GET_SUPPLEMENTARY(c, folded[i++]);
      }
      letters.push_back(LetterOf(c));
    }
  }
  letters.push_back(kEnd);
}

// For example 40 is 8 + 1 * 32: first 32 | 8, written "o", then 1, written "B".
char* PutVarint(char* out, uint32_t value) {
  while (value >= 32) {
    *out++ = kDigits64[32 | (value & 31)];
    value >>= 5;
  }
  *out++ = kDigits64[value];
  return out;
}

}  // namespace tavolin
