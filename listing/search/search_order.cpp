#include "listing/search/search_order.h"

#include <algorithm>
#include <optional>

#include "listing/search/search_fold.h"

namespace tavolin {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digits of the run that starts at `at`, without its leading zeros (one
// zero stays); nullopt when a byte beyond ASCII follows the run, which may
// fold to a digit, or to nothing before one.
std::optional<std::string_view> DigitRunAt(std::string_view name, size_t at) {
  size_t end = at;
  while (end < name.size() && IsDigit(static_cast<unsigned char>(name[end]))) ++end;
  if (end < name.size() && static_cast<unsigned char>(name[end]) >= 0x80) return std::nullopt;
  while (at + 1 < end && name[at] == '0') ++at;
  return name.substr(at, end - at);
}

// The units of a name's key one at a time, from its bytes.
class AsciiKeyCursor {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kUnknown = -2;

  // From `at`, where a character that is not a digit ends, or the name starts.
  AsciiKeyCursor(std::string_view name, bool slash, size_t at)
      : name_(name), slash_(slash), at_(at) {}

  int Next() {
    if (digitAt_ < digitEnd_) return name_[digitAt_++];
    if (at_ == name_.size()) {
      if (!slash_) return kEnd;
      slash_ = false;
      return '/';
    }
    const auto c = static_cast<unsigned char>(name_[at_]);
    if (c >= 0x80) return kUnknown;
    if (!IsDigit(c)) {
      ++at_;
      return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    const std::optional<std::string_view> digits = DigitRunAt(name_, at_);
    if (!digits) return kUnknown;
    digitAt_ = static_cast<size_t>(digits->data() - name_.data());
    digitEnd_ = at_ = digitAt_ + digits->size();
    return 'A' + static_cast<int>(digits->size());
  }

 private:
  std::string_view name_;
  bool slash_;
  size_t at_;
  size_t digitAt_ = 0;
  size_t digitEnd_ = 0;
};

}  // namespace

void AppendSortKey(std::string_view name, std::u16string& folded, std::u16string& out) {
  folded.clear();
  AppendFoldedUtf16(name, folded);
  const size_t from = out.size();
  const size_t size = folded.size();
  // No key is longer than twice its name: each digit run adds one letter.
  out.resize(from + 2 * size);
  char16_t* key = out.data() + from;
  for (size_t i = 0; i < size;) {
    if (!IsDigit(folded[i])) {
      *key++ = folded[i++];
      continue;
    }
    size_t end = i;
    while (end < size && IsDigit(folded[end])) ++end;
    while (i + 1 < end && folded[i] == u'0') ++i;
    *key++ = static_cast<char16_t>(u'A' + (end - i));
    key = std::copy(folded.data() + i, folded.data() + end, key);
    i = end;
  }
  out.resize(static_cast<size_t>(key - out.data()));
}

std::optional<std::strong_ordering> CompareAsciiSortKeys(std::string_view a, bool slashA,
                                                         std::string_view b, bool slashB) {
  // Equal ASCII bytes give equal units: the cursors start after them, at the
  // start of the digit run they end in, if any.
  const size_t most = std::min(a.size(), b.size());
  size_t start = 0;
  while (start < most && a[start] == b[start] && static_cast<unsigned char>(a[start]) < 0x80) {
    ++start;
  }
  while (start > 0 && IsDigit(static_cast<unsigned char>(a[start - 1]))) --start;
  size_t startA = start;
  size_t startB = start;
  // Most names that differ differ in a number: its two runs compared whole.
  if (start < most && IsDigit(static_cast<unsigned char>(a[start])) &&
      IsDigit(static_cast<unsigned char>(b[start]))) {
    const std::optional<std::string_view> digitsA = DigitRunAt(a, start);
    const std::optional<std::string_view> digitsB = DigitRunAt(b, start);
    if (!digitsA || !digitsB) return std::nullopt;
    if (digitsA->size() != digitsB->size()) return digitsA->size() <=> digitsB->size();
    if (const int order = digitsA->compare(*digitsB); order != 0) return order <=> 0;
    startA = static_cast<size_t>(digitsA->data() - a.data()) + digitsA->size();
    startB = static_cast<size_t>(digitsB->data() - b.data()) + digitsB->size();
  }
  AsciiKeyCursor left(a, slashA, startA);
  AsciiKeyCursor right(b, slashB, startB);
  for (;;) {
    const int x = left.Next();
    const int y = right.Next();
    if (x == AsciiKeyCursor::kUnknown || y == AsciiKeyCursor::kUnknown) return std::nullopt;
    if (x != y) return x <=> y;
    if (x == AsciiKeyCursor::kEnd) return std::strong_ordering::equal;
  }
}

}  // namespace tavolin
