// The logical order of names: case ignored, runs of digits compared by their
// value (file9 before file10). Every ordering of folders and files uses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace tavolin {

// One collator with its conversion buffers. Not thread-safe: give every thread
// its own object (copying clones the collator, which is cheaper than opening).
// Names are bytes; bytes that are not valid UTF-8 compare as U+FFFD.
class NaturalOrder {
 public:
  NaturalOrder();
  NaturalOrder(const NaturalOrder& other);
  NaturalOrder& operator=(const NaturalOrder& other);
  NaturalOrder(NaturalOrder&& other) noexcept;
  NaturalOrder& operator=(NaturalOrder&& other) noexcept;
  ~NaturalOrder();

  // Negative, zero or positive, like strcmp.
  int Compare(std::string_view a, std::string_view b);

  // A byte string whose plain byte order (std::string_view::compare, memcmp
  // then length) is the order of Compare. Appending to a caller's buffer lets
  // many keys share one allocation.
  void AppendSortKey(std::string_view text, std::string& out);
  std::string SortKey(std::string_view text);

 private:
  const std::u16string& ToUtf16(std::string_view text, std::u16string& buffer);

  UCollator* collator_ = nullptr;
  std::u16string first_;
  std::u16string second_;
  std::vector<uint8_t> key_;
};

// The sort keys of many texts in one buffer, for sorting by comparing bytes.
class SortKeyTable {
 public:
  void Reserve(size_t count) { ends_.reserve(count); }
  void Add(NaturalOrder& order, std::string_view text) {
    order.AppendSortKey(text, bytes_);
    ends_.push_back(bytes_.size());
  }
  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  size_t size() const { return ends_.size(); }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

}  // namespace tavolin
