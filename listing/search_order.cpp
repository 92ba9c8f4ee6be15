#include "listing/search_order.h"

#include <algorithm>

#include "listing/search_fold.h"

namespace tavolin {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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
    size_t end = at_;
    while (end < name_.size() && IsDigit(static_cast<unsigned char>(name_[end]))) ++end;
    // What follows may fold to a digit, or to nothing before one.
    if (end < name_.size() && static_cast<unsigned char>(name_[end]) >= 0x80) return kUnknown;
    size_t from = at_;
    while (from + 1 < end && name_[from] == '0') ++from;
    digitAt_ = from;
    digitEnd_ = end;
    at_ = end;
    return 'A' + static_cast<int>(end - from);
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
  AsciiKeyCursor left(a, slashA, start);
  AsciiKeyCursor right(b, slashB, start);
  for (;;) {
    const int x = left.Next();
    const int y = right.Next();
    if (x == AsciiKeyCursor::kUnknown || y == AsciiKeyCursor::kUnknown) return std::nullopt;
    if (x != y) return x <=> y;
    if (x == AsciiKeyCursor::kEnd) return std::strong_ordering::equal;
  }
}

}  // namespace tavolin
