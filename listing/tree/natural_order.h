// The logical order of names: case ignored, runs of digits compared by their
// value (file9 before file10). Every ordering of folders and files uses it.
#pragma once

#include <algorithm>
#include <cstdint>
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

  // A key for names of printable ASCII characters, made without the
  // collator: its byte order (and equality) is that of Compare among such
  // keys. False, with nothing appended, for any other name. The two kinds of
  // key are never to be compared with each other.
  static bool AppendAsciiKey(std::string_view text, std::string& out);
  // Whether AppendAsciiKey takes the name; then two such names compare with
  // CompareAscii as their keys would, without making the keys.
  static bool IsAsciiName(std::string_view text);
  static int CompareAscii(std::string_view a, std::string_view b);

  // How many of the first bytes of the ASCII key of `text` (a name that
  // IsAsciiName takes) equal those of `key`, at most `limit`.
  static size_t AsciiKeyCommonLength(std::string_view text, std::string_view key, size_t limit);
  // Bytes skip .. skip + 15 of the ASCII key of `text` as two numbers whose
  // order is that of the bytes; past the key's end the bytes count as 0,
  // below every byte a key holds.
  static void AsciiKeyWindow(std::string_view text, size_t skip, uint64_t& high, uint64_t& low);

 private:
  const std::u16string& ToUtf16(std::string_view text, std::u16string& buffer);

  UCollator* collator_ = nullptr;
  std::u16string first_;
  std::u16string second_;
  std::vector<uint8_t> key_;
};

// The sort keys of many texts in one buffer, for sorting by comparing bytes.
// Reusable: Build starts afresh and keeps the buffers' capacity.
class SortKeyTable {
 public:
  // Keys of text(0) + suffix ... text(count - 1) + suffix: ASCII keys when
  // every text allows them, else the collator's keys for all.
  template <typename TextAt>
  void Build(NaturalOrder& order, size_t count, TextAt text, std::string_view suffix = {}) {
    Clear();
    ends_.reserve(count);
    for (size_t i = 0; i < count && ascii_; ++i) AddAscii(text(i), suffix);
    if (ascii_) return;
    Clear();
    ascii_ = false;
    for (size_t i = 0; i < count; ++i) AddCollated(order, text(i), suffix);
  }

  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  size_t size() const { return ends_.size(); }

  // Whether keys i and j are equal at the first level (letters and numbers,
  // without accents), or the first level of one begins with that of the
  // other. May say so of some other pairs too, never miss one.
  bool FirstLevelClose(size_t i, size_t j) const;

 private:
  void Clear() {
    bytes_.clear();
    ends_.clear();
    ascii_ = true;
  }
  void AddAscii(std::string_view text, std::string_view suffix);
  void AddCollated(NaturalOrder& order, std::string_view text, std::string_view suffix);

  std::string bytes_;
  std::string joined_;
  std::vector<size_t> ends_;
  bool ascii_ = true;
};

// Sorts positions of names that NaturalOrder::IsAsciiName takes into the
// order of CompareAscii, equal names by position. Names in one folder often
// share a long beginning ("IMG_2019..."), which every comparison would walk
// again: each name is compared by a window of its key just past the part that
// all keys share, held beside its position, and only names whose windows are
// equal are compared in full. Reusable: keeps its buffer's capacity.
class AsciiNameSorter {
 public:
  template <typename TextAt>
  void Sort(size_t count, TextAt text, std::vector<uint32_t>& positions) {
    positions.resize(count);
    if (count == 0) return;
    reference_.clear();
    NaturalOrder::AppendAsciiKey(text(0), reference_);
    size_t shared = reference_.size();
    for (size_t i = 1; i < count && shared > 0; ++i) {
      shared = NaturalOrder::AsciiKeyCommonLength(text(i), reference_, shared);
    }
    entries_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      Entry& entry = entries_[i];
      entry.Position = static_cast<uint32_t>(i);
      NaturalOrder::AsciiKeyWindow(text(i), shared, entry.High, entry.Low);
    }
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
      if (a.High != b.High) return a.High < b.High;
      if (a.Low != b.Low) return a.Low < b.Low;
      const int c = NaturalOrder::CompareAscii(text(a.Position), text(b.Position));
      return c != 0 ? c < 0 : a.Position < b.Position;
    });
    for (size_t k = 0; k < count; ++k) positions[k] = entries_[k].Position;
  }

 private:
  struct Entry {
    uint64_t High = 0;
    uint64_t Low = 0;
    uint32_t Position = 0;
  };
  std::vector<Entry> entries_;
  std::string reference_;
};

}  // namespace tavolin
