#include "listing/tree/natural_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "base/text.h"

namespace tavolin {
namespace {

UCollator* OpenCollator() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);  // the root locale
  if (U_SUCCESS(status)) ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  if (U_SUCCESS(status)) ucol_setStrength(collator, UCOL_SECONDARY);  // case ignored
  if (U_FAILURE(status)) {
    ucol_close(collator);
    throw std::runtime_error("cannot open the ICU collator");
  }
  return collator;
}

UCollator* CloneCollator(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* clone = ucol_clone(collator, &status);
  if (U_FAILURE(status)) {
    ucol_close(clone);
    throw std::runtime_error("cannot clone the ICU collator");
  }
  return clone;
}

int32_t ClampLength(size_t length) {
  return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX / 2));
}

int Sign(UCollationResult result) {
  return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// Digit runs longer than this are left to the collator, which splits very
// long numbers in its own way.
constexpr size_t kLongestAsciiNumber = 100;

// The place of every printable ASCII character in the collator's order, all
// digits at the place of "0"; characters the collator holds equal (the two
// cases of a letter) share one. Printable ASCII characters have one
// first-level weight each and no accent, so a name of them orders as the
// sequence of these places, with each digit run read as one number.
struct AsciiPlaces {
  AsciiPlaces() {
    std::vector<char> characters;
    for (char c = 0x20; c < 0x7F; ++c) {
      if (c < '1' || c > '9') characters.push_back(c);
    }
    UCollator* collator = OpenCollator();
    const auto compare = [collator](char a, char b) {
      UErrorCode status = U_ZERO_ERROR;
      return Sign(ucol_strcollUTF8(collator, &a, 1, &b, 1, &status));
    };
    std::stable_sort(characters.begin(), characters.end(),
                     [&](char a, char b) { return compare(a, b) < 0; });
    uint8_t next = 2;  // 0 and 1 never appear in a key
    for (size_t i = 0; i < characters.size(); ++i) {
      if (i > 0 && compare(characters[i - 1], characters[i]) != 0) ++next;
      place[static_cast<unsigned char>(characters[i])] = next;
    }
    ucol_close(collator);
    for (char c = '1'; c <= '9'; ++c) place[static_cast<unsigned char>(c)] = place['0'];
  }
  uint8_t place[128] = {};
};

const AsciiPlaces& Places() {
  static const AsciiPlaces places;
  return places;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Hands the bytes of AppendAsciiKey's key of a name that IsAsciiName takes to
// `take` one by one, until it returns false.
template <typename Take>
void ForEachAsciiKeyByte(std::string_view text, Take take) {
  const uint8_t* place = Places().place;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      if (!take(place[static_cast<unsigned char>(text[i])])) return;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    size_t first = i;
    while (first + 1 < end && text[first] == '0') ++first;
    if (!take(place['0']) || !take(static_cast<uint8_t>(2 + (end - first)))) return;
    for (; first < end; ++first) {
      if (!take(static_cast<uint8_t>(text[first]))) return;
    }
    i = end;
  }
}

}  // namespace

NaturalOrder::NaturalOrder() : collator_(OpenCollator()) {}

NaturalOrder::NaturalOrder(const NaturalOrder& other) : collator_(CloneCollator(other.collator_)) {}

NaturalOrder& NaturalOrder::operator=(const NaturalOrder& other) {
  if (this != &other) {
    UCollator* clone = CloneCollator(other.collator_);
    ucol_close(collator_);
    collator_ = clone;
  }
  return *this;
}

NaturalOrder::NaturalOrder(NaturalOrder&& other) noexcept
    : collator_(std::exchange(other.collator_, nullptr)) {}

NaturalOrder& NaturalOrder::operator=(NaturalOrder&& other) noexcept {
  std::swap(collator_, other.collator_);
  return *this;
}

NaturalOrder::~NaturalOrder() { ucol_close(collator_); }

// Each invalid sequence becomes one U+FFFD, so a converted name has at most as
// many UTF-16 units as the name has bytes.
const std::u16string& NaturalOrder::ToUtf16(std::string_view text, std::u16string& buffer) {
  const int32_t length = ClampLength(text.size());
  buffer.resize(static_cast<size_t>(length));
  if (length == 0) return buffer;
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer.data(), length, &written, text.data(), length, 0xFFFD, nullptr,
                       &status);
  buffer.resize(U_SUCCESS(status) ? static_cast<size_t>(written) : 0);
  return buffer;
}

int NaturalOrder::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  if (IsValidUtf8(a) && IsValidUtf8(b)) {  // the common case needs no conversion
    const UCollationResult result = ucol_strcollUTF8(
        collator_, a.data(), ClampLength(a.size()), b.data(), ClampLength(b.size()), &status);
    if (U_SUCCESS(status)) return Sign(result);
  }
  // The same conversion as for sort keys, so both orders agree on broken bytes.
  const std::u16string& left = ToUtf16(a, first_);
  const std::u16string& right = ToUtf16(b, second_);
  return Sign(ucol_strcoll(collator_, left.data(), static_cast<int32_t>(left.size()),
                           right.data(), static_cast<int32_t>(right.size())));
}

void NaturalOrder::AppendSortKey(std::string_view text, std::string& out) {
  const std::u16string& units = ToUtf16(text, first_);
  const auto count = static_cast<int32_t>(units.size());
  if (key_.size() < 64) key_.resize(256);
  int32_t length = ucol_getSortKey(collator_, units.data(), count, key_.data(),
                                   static_cast<int32_t>(key_.size()));
  if (length > static_cast<int32_t>(key_.size())) {
    key_.resize(static_cast<size_t>(length));
    length = ucol_getSortKey(collator_, units.data(), count, key_.data(), length);
  }
  // The key ends with a zero byte and holds no other; without it, a shorter
  // key that is a prefix of a longer one still sorts first.
  if (length > 0) out.append(reinterpret_cast<const char*>(key_.data()), length - 1);
}

// A digit run becomes the place of digits, its count of digits without
// leading zeros (at least one), then those digits: a longer number sorts
// later, numbers of one length by their digits, and "007" equals "7" as it
// does for the collator.
bool NaturalOrder::AppendAsciiKey(std::string_view text, std::string& out) {
  const AsciiPlaces& places = Places();
  const size_t start = out.size();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) {
      out.resize(start);
      return false;
    }
    if (!IsDigit(text[i])) {
      out.push_back(static_cast<char>(places.place[c]));
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end - i > kLongestAsciiNumber) {
      out.resize(start);
      return false;
    }
    size_t first = i;
    while (first + 1 < end && text[first] == '0') ++first;
    out.push_back(static_cast<char>(places.place['0']));
    out.push_back(static_cast<char>(2 + (end - first)));
    out.append(text.substr(first, end - first));
    i = end;
  }
  return true;
}

bool NaturalOrder::IsAsciiName(std::string_view text) {
  size_t digits = 0;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    digits = IsDigit(c) ? digits + 1 : 0;
    if (digits > kLongestAsciiNumber) return false;
  }
  return true;
}

// Token by token, as the bytes of two keys compare: a character by its place;
// a digit run (whose place no other character has) by its count of digits
// without leading zeros, then by those digits.
int NaturalOrder::CompareAscii(std::string_view a, std::string_view b) {
  const uint8_t* place = Places().place;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (!IsDigit(a[i]) || !IsDigit(b[j])) {
      const uint8_t left = place[static_cast<unsigned char>(a[i])];
      const uint8_t right = place[static_cast<unsigned char>(b[j])];
      if (left != right) return left < right ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const auto number = [](std::string_view text, size_t& at) {
      size_t end = at;
      while (end < text.size() && IsDigit(text[end])) ++end;
      size_t first = at;
      while (first + 1 < end && text[first] == '0') ++first;
      at = end;
      return text.substr(first, end - first);
    };
    const std::string_view left = number(a, i);
    const std::string_view right = number(b, j);
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    const int c = left.compare(right);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

size_t NaturalOrder::AsciiKeyCommonLength(std::string_view text, std::string_view key,
                                          size_t limit) {
  limit = std::min(limit, key.size());
  size_t common = 0;
  ForEachAsciiKeyByte(text, [&](uint8_t byte) {
    if (common == limit || static_cast<uint8_t>(key[common]) != byte) return false;
    ++common;
    return true;
  });
  return common;
}

void NaturalOrder::AsciiKeyWindow(std::string_view text, size_t skip, uint64_t& high,
                                  uint64_t& low) {
  high = 0;
  low = 0;
  size_t at = 0;
  ForEachAsciiKeyByte(text, [&](uint8_t byte) {
    if (at >= skip) {
      const size_t k = at - skip;
      uint64_t& word = k < 8 ? high : low;
      word |= static_cast<uint64_t>(byte) << (8 * (7 - k % 8));
    }
    ++at;
    return at < skip + 16;
  });
}

void SortKeyTable::AddAscii(std::string_view text, std::string_view suffix) {
  if (!NaturalOrder::AppendAsciiKey(text, bytes_) ||
      !NaturalOrder::AppendAsciiKey(suffix, bytes_)) {
    ascii_ = false;
    return;
  }
  ends_.push_back(bytes_.size());
}

void SortKeyTable::AddCollated(NaturalOrder& order, std::string_view text,
                               std::string_view suffix) {
  if (suffix.empty()) {
    order.AppendSortKey(text, bytes_);
  } else {
    joined_.assign(text);
    joined_.append(suffix);
    order.AppendSortKey(joined_, bytes_);
  }
  ends_.push_back(bytes_.size());
}

// A collator key holds the first level, a byte 1, then the accents; an ASCII
// key holds no byte 1 and only the first level.
bool SortKeyTable::FirstLevelClose(size_t i, size_t j) const {
  const auto first_level = [](std::string_view key) { return key.substr(0, key.find('\x01')); };
  const std::string_view a = first_level((*this)[i]);
  const std::string_view b = first_level((*this)[j]);
  return a.size() <= b.size() ? b.starts_with(a) : a.starts_with(b);
}

std::string NaturalOrder::SortKey(std::string_view text) {
  std::string key;
  AppendSortKey(text, key);
  return key;
}

}  // namespace tavolin
