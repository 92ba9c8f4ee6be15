// The characters of the search index: the pieces names are cut into, the
// blocks entry lists are kept in, and numbers written as characters that are
// safe in a script string. The page script reads the same forms back.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

// Pieces are three characters of a small alphabet: a to z, 0 to 9, one class
// for every other character, and two marks: the start and the end of a name.
// A name "ab" gives the pieces "^ab" and "ab$". Two forms that never occur in
// a name stand for one character: "x^^" a name that holds x, "^x^" a name
// that starts with x. The script folds a query the same way.
inline constexpr uint32_t kOther = 36;
inline constexpr uint32_t kStart = 37;
inline constexpr uint32_t kEnd = 38;
inline constexpr uint32_t kClasses = 39;
inline constexpr uint32_t kPieces = kClasses * kClasses * kClasses;
inline constexpr uint32_t kPairs = kClasses * kClasses;

// Entry lists are kept per block of ids; a block is written as a list of
// differences or as a bitmap, whichever is shorter.
inline constexpr uint32_t kBlockBits = 16;
inline constexpr uint32_t kBlockSize = 1u << kBlockBits;
// A list longer than this gets a file of its own; shards hold about this many
// characters of lists.
inline constexpr size_t kOwnFileChars = 2000;
inline constexpr size_t kShardChars = 6000;

// Six bits a character, all safe in a script string.
inline constexpr std::string_view kDigits64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr uint32_t LetterOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return kOther;
}

constexpr uint32_t Piece(uint32_t a, uint32_t b, uint32_t c) {
  return (a * kClasses + b) * kClasses + c;
}

// The shard of a piece, by its first two characters: the pieces a query of
// two characters reads lie in one shard. The script computes the same.
inline uint32_t ShardOf(uint32_t piece, size_t shards) {
  const uint32_t pair = piece / kClasses;
  return static_cast<uint32_t>((pair * 2654435761u) % static_cast<uint32_t>(shards));
}

// The classes of a folded name's characters, one a code point, between the
// marks of its start and end. ASCII names are classed as they are.
// `folded` is room for the folded name.
void FoldedLetters(std::string_view name, std::u16string& folded, std::vector<uint32_t>& letters);

// Writes `value` in base 36 at `out` (at most 13 characters); returns the
// end.
char* PutBase36(char* out, uint64_t value);
char* PutSigned36(char* out, int64_t value);
void AppendBase36(std::string& out, uint64_t value);

// One to nine decimal digits.
bool IsDigits(std::string_view text);

// Five bits a character, least significant first; 32 marks "more follows".
// Returns the end of what was written.
inline constexpr size_t kMostVarintChars = 7;
char* PutVarint(char* out, uint32_t value);

// How many characters PutVarint writes for `value`.
constexpr size_t VarintChars(uint32_t value) {
  return value < 32 ? 1 : (static_cast<size_t>(std::bit_width(value)) + 4) / 5;
}

// The varints of `text` in turn.
class VarintReader {
 public:
  explicit VarintReader(std::string_view text) : text_(text) {}
  bool Done() const { return at_ == text_.size(); }
  uint32_t Next() {
    uint32_t value = 0;
    for (uint32_t shift = 0;; shift += 5) {
      const auto digit =
          static_cast<uint32_t>(kDigitValues[static_cast<unsigned char>(text_[at_++])]);
      value |= (digit & 31) << shift;
      if (digit < 32) return value;
    }
  }

 private:
  static constexpr std::array<uint8_t, 256> kDigitValues = [] {
    std::array<uint8_t, 256> table{};
    for (size_t i = 0; i < kDigits64.size(); ++i) {
      table[static_cast<unsigned char>(kDigits64[i])] = static_cast<uint8_t>(i);
    }
    return table;
  }();
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace tavolin
