#include "listing/search/search_index.h"

#include <fcntl.h>
#include <unicode/utf16.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>

#include "base/file_reader.h"
#include "base/json_string.h"
#include "base/text.h"
#include "listing/search/chunk_store.h"
#include "listing/format.h"
#include "listing/links.h"
#include "listing/output/page_output.h"
#include "listing/processors.h"
#include "listing/search/search_fold.h"
#include "listing/search/search_order.h"
#include "listing/search/search_script.h"
#include "listing/tree/tree.h"
#include "listing/tree/tree_index.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr uint64_t kRootId = 1;
constexpr size_t kNone = TreeIndex::kNone;

// Pieces are three characters of a small alphabet: a to z, 0 to 9, one class
// for every other character, and two marks: the start and the end of a name.
// A name "ab" gives the pieces "^ab" and "ab$". Two forms that never occur in
// a name stand for one character: "x^^" a name that holds x, "^x^" a name
// that starts with x. The script folds a query the same way.
constexpr uint32_t kOther = 36;
constexpr uint32_t kStart = 37;
constexpr uint32_t kEnd = 38;
constexpr uint32_t kClasses = 39;
constexpr uint32_t kPieces = kClasses * kClasses * kClasses;
constexpr uint32_t kPairs = kClasses * kClasses;

// Entry lists are kept per block of ids; a block is written as a list of
// differences or as a bitmap, whichever is shorter.
constexpr uint32_t kBlockBits = 16;
constexpr uint32_t kBlockSize = 1u << kBlockBits;
// A list longer than this gets a file of its own; shards hold about this many
// characters of lists.
constexpr size_t kOwnFileChars = 2000;
constexpr size_t kShardChars = 6000;

// Six bits a character, all safe in a script string.
constexpr std::string_view kDigits64 =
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
uint32_t ShardOf(uint32_t piece, size_t shards) {
  const uint32_t pair = piece / kClasses;
  return static_cast<uint32_t>((pair * 2654435761u) % static_cast<uint32_t>(shards));
}

// Writes `value` in base 36 at `out` (at most 13 characters); returns the
// end.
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
  return PutBase36(out, 0 - static_cast<uint64_t>(value));
}

void AppendBase36(std::string& out, uint64_t value) {
  std::array<char, 16> digits;
  out.append(digits.data(), PutBase36(digits.data(), value));
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The class of each ASCII character, upper case as lower.
constexpr std::array<uint8_t, 128> kAsciiLetters = [] {
  std::array<uint8_t, 128> table{};
  for (uint32_t c = 0; c < 128; ++c) table[c] = LetterOf(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}();

// The classes of a folded name's characters, one a code point, between the
// marks of its start and end. ASCII names are classed as they are.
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
      if (U16_IS_LEAD(c) && i < folded.size() && U16_IS_TRAIL(folded[i])) {
        c = U16_GET_SUPPLEMENTARY(c, folded[i++]);
      }
      letters.push_back(LetterOf(c));
    }
  }
  letters.push_back(kEnd);
}

// Five bits a character, least significant first; 32 marks "more follows".
// Returns the end of what was written.
constexpr size_t kMostVarintChars = 7;
char* PutVarint(char* out, uint32_t value) {
  while (value >= 32) {
    *out++ = kDigits64[32 | (value & 31)];
    value >>= 5;
  }
  *out++ = kDigits64[value];
  return out;
}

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

// The entries of one piece, block by block: the finished blocks as they are
// written, then the open one as differences or, once they are longer than
// the bitmap the block may need, as that bitmap. Bitmaps are kept eight ids
// a byte and written six a character: a finished block's bitmap is a marked
// chunk, the number of its characters in its first two bytes, its bits
// after them.
struct Posting {
  ChunkStore::Chain closed;
  ChunkStore::Chain open;
  ChunkStore::Chain bits;  // one chunk, when the open block is a bitmap
  uint32_t length = 0;     // the finished blocks' characters as written
  uint32_t block = 0;
  uint32_t count = 0;      // ids in the open block
  uint32_t last = 0;       // the last id added
  uint32_t lastBlock = 0;  // the block written last, for the gap
  bool any = false;
};

// The entry lists of all pieces, made from the names in the order of their
// numbers, a batch at a time: the batch's pairs of piece and entry are
// grouped by piece first, so that each list is visited once a batch.
class PieceLists {
 public:
  // `most`: no fewer entries than the names that will be added. It makes
  // the size of the last block known early.
  explicit PieceLists(size_t most) : most_(most), slots_(kPieces, kNoSlot) {}

  // The last block of every list closed, its size known from `total`.
  // On two threads when the run may use two processors: the last block of a
  // dense list is made a bitmap here. Each list is closed on its own, so the
  // lists are the same either way.
  void Finish(size_t total) {
    std::atomic<size_t> next = 0;
    const auto close = [this, total, &next] {
      for (size_t i = next++; i < postings_.size(); i = next++) CloseBlock(postings_[i], total);
    };
    std::optional<std::jthread> other;
    if (ProcessorsAllowed(2) > 1) other.emplace(close);
    close();
  }
  // The length of a piece's list; 0 when no name holds it.
  size_t LengthOf(uint32_t piece) const {
    const uint16_t slot = slots_[piece];
    return slot == kNoSlot ? 0 : postings_[slot].length;
  }
  void AppendList(uint32_t piece, std::string& out) const {
    if (!Holds(piece)) return;
    for (ChunkStore::Id id = postings_[slots_[piece]].closed.head; id != ChunkStore::kNone;
         id = store_.Next(id)) {
      const std::string_view text = store_.Piece(id);
      if (!store_.Marked(id)) {
        out += text;
        continue;
      }
      uint16_t chars = 0;
      std::memcpy(&chars, text.data(), sizeof chars);
      const auto* bits = reinterpret_cast<const uint8_t*>(text.data() + kBitsAt);
      const size_t from = out.size();
      out.resize(from + chars);
      char* written = out.data() + from;
      for (size_t c = 0; c < chars; ++c) {
        const size_t bit = 6 * c;
        const unsigned word = bits[bit / 8] | (unsigned{bits[bit / 8 + 1]} << 8);
        written[c] = kDigits64[(word >> (bit % 8)) & 63];
      }
    }
  }
  bool Holds(uint32_t piece) const { return slots_[piece] != kNoSlot; }

  static constexpr size_t kMostInABatch = 1 << 16;  // places in 16 bits

  // Names with the numbers `first` and on.
  void AddBatch(const std::vector<std::string_view>& names, uint32_t first) {
    pairs_.clear();
    entryEnds_.clear();
    batchSlots_.clear();
    for (auto& entries : withLetter_) entries.clear();
    for (auto& entries : startingWith_) entries.clear();
    for (uint32_t entry = 0; entry < names.size(); ++entry) {
      CollectPieces(names[entry], first + entry + 1, static_cast<uint16_t>(entry));
      entryEnds_.push_back(static_cast<uint32_t>(pairs_.size()));
    }
    AddThreeLetterPieces(first);
    for (uint32_t letter = 0; letter < kClasses; ++letter) {
      AddAll(Piece(letter, kStart, kStart), withLetter_[letter], first);
      AddAll(Piece(kStart, letter, kStart), startingWith_[letter], first);
    }
  }

 private:
  // The pairs of piece and entry, grouped by piece: each slot's range in
  // `grouped_`, in order of first use, then the ids of each range.
  void AddThreeLetterPieces(uint32_t first) {
    uint32_t at = 0;
    for (const uint32_t slot : batchSlots_) {
      const uint32_t count = counts_[slot];
      counts_[slot] = at;
      at += count;
    }
    grouped_.resize(pairs_.size());
    size_t pair = 0;
    for (uint32_t entry = 0; entry < entryEnds_.size(); ++entry) {
      for (; pair < entryEnds_[entry]; ++pair)
        grouped_[counts_[pairs_[pair]]++] = static_cast<uint16_t>(entry);
    }
    // counts_[slot] is now the end of its range.
    uint32_t from = 0;
    for (const uint32_t slot : batchSlots_) {
      const uint32_t end = counts_[slot];
      AddIds(postings_[slot], first, &grouped_[from], end - from);
      counts_[slot] = 0;
      from = end;
    }
  }

  void AddAll(uint32_t piece, const std::vector<uint16_t>& entries, uint32_t first) {
    if (entries.empty()) return;
    AddIds(postings_[SlotOf(piece)], first, entries.data(), entries.size());
  }

  uint16_t SlotOf(uint32_t piece) {
    uint16_t& slot = slots_[piece];
    if (slot == kNoSlot) {
      slot = static_cast<uint16_t>(postings_.size());
      postings_.emplace_back();
      counts_.push_back(0);
      stamps_.push_back(0);
    }
    return slot;
  }

  // The pieces of "^name$", each once, and the name's characters alone;
  // `stamp` is the entry's number plus one, `entry` its place in the batch.
  void CollectPieces(std::string_view name, uint32_t stamp, uint16_t entry) {
    uint64_t letters = 0;
    const auto add = [this, stamp, &letters](uint32_t a, uint32_t b, uint32_t c) {
      Collect(Piece(a, b, c), stamp);
      letters |= uint64_t{1} << b;
    };
    FoldedLetters(name, folded_, letters_);
    if (letters_.size() == 2) return;  // folded to nothing
    for (size_t i = 0; i + 2 < letters_.size(); ++i) {
      add(letters_[i], letters_[i + 1], letters_[i + 2]);
    }
    for (; letters != 0; letters &= letters - 1) {
      withLetter_[std::countr_zero(letters)].push_back(entry);
    }
    startingWith_[letters_[1]].push_back(entry);
  }

  void Collect(uint32_t piece, uint32_t stamp) {
    const uint16_t slot = SlotOf(piece);
    if (stamps_[slot] == stamp) return;
    stamps_[slot] = stamp;
    if (counts_[slot]++ == 0) batchSlots_.push_back(slot);
    pairs_.push_back(slot);
  }

  // The ids `first` + each of `entries`, ascending, all in one block: a
  // batch never spans two.
  void AddIds(Posting& posting, uint32_t first, const uint16_t* entries, size_t count) {
    const uint32_t block = (first + entries[0]) >> kBlockBits;
    if (posting.count > 0 && block != posting.block) CloseBlock(posting);
    if (posting.count == 0) {
      posting.block = block;
      posting.last = (block << kBlockBits) - 1;
    }
    posting.count += static_cast<uint32_t>(count);
    const uint32_t start = block << kBlockBits;
    if (posting.bits.head != ChunkStore::kNone) {
      BitmapAtLeast(posting, first + entries[count - 1] - start + 1);
      char* bits = store_.Data(posting.bits.head) + kBitsAt;
      for (size_t i = 0; i < count; ++i) {
        const uint32_t at = first + entries[i] - start;
        bits[at / 8] |= static_cast<char>(1 << (at % 8));
      }
      return;
    }
    // Written in place; `chars` is what is still to be written.
    size_t chars = 0;
    uint32_t previous = posting.last;
    for (size_t i = 0; i < count; ++i) {
      chars += VarintChars(first + entries[i] - previous - 1);
      previous = first + entries[i];
    }
    // Whole differences to a chunk, so that none is split between two.
    std::span<char> room;
    size_t used = 0;
    uint32_t last = posting.last;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t difference = first + entries[i] - last - 1;
      const size_t length = VarintChars(difference);
      if (room.size() - used < length) {
        store_.Used(posting.open, used);
        // A new chunk an eighth of the list or more: a list of n characters
        // has about log n chunks and an eighth to spare.
        room = store_.Room(posting.open, length, std::max<size_t>(chars, posting.open.size / 8));
        used = 0;
      }
      PutVarint(room.data() + used, difference);
      used += length;
      chars -= length;
      last = first + entries[i];
    }
    store_.Used(posting.open, used);
    posting.last = last;
    if (posting.open.size >= MostDifferenceChars(block)) ToBitmap(posting, MostIdsIn(block));
  }

  // No list of a block is longer than the block's bitmap and still written
  // as differences: from there on, whatever else the block holds, its bitmap
  // is the shorter. A block is taken as long as it may be, so the bitmap is
  // never chosen too early.
  size_t MostDifferenceChars(uint32_t block) const { return (MostIdsIn(block) + 5) / 6; }
  size_t MostIdsIn(uint32_t block) const {
    const size_t start = static_cast<size_t>(block) << kBlockBits;
    return std::min<size_t>(kBlockSize, std::max(most_, start + 1) - start);
  }

  // Bytes of a bitmap of `ids` ids, as many as its characters cover: its
  // count of characters, its bits, and a byte more, into which the bits of
  // its last character may reach.
  static constexpr size_t BitmapBytes(size_t ids) {
    return kBitsAt + ((ids + 5) / 6 * 6 + 7) / 8 + 1;
  }

  // The open block's differences become its bitmap of `ids` ids, as many as
  // the block may hold: from here on the bitmap is the shorter form whatever
  // the block's size.
  void ToBitmap(Posting& posting, size_t ids) {
    posting.bits = store_.Zeros(BitmapBytes(ids));
    char* bits = store_.Data(posting.bits.head) + kBitsAt;
    uint32_t at = std::numeric_limits<uint32_t>::max();  // before the block's first id
    for (ChunkStore::Id id = posting.open.head; id != ChunkStore::kNone; id = store_.Next(id)) {
      VarintReader reader(store_.Piece(id));
      while (!reader.Done()) {
        at += reader.Next() + 1;
        bits[at / 8] |= static_cast<char>(1 << (at % 8));
      }
    }
    store_.Free(posting.open);
  }

  // The bitmap is made as long as the block may need from the number of
  // entries known beforehand; should that fall short, it grows.
  void BitmapAtLeast(Posting& posting, size_t ids) {
    if (posting.bits.size >= BitmapBytes(ids)) return;
    ChunkStore::Chain longer = store_.Zeros(BitmapBytes(ids));
    std::copy_n(store_.Data(posting.bits.head), posting.bits.size, store_.Data(longer.head));
    store_.Free(posting.bits);
    posting.bits = longer;
  }

  // The open block goes after the finished ones: gap from the last block
  // written, then 0 and the count and the differences, or 1 and the bitmap
  // when that is shorter.
  void CloseBlock(Posting& posting, size_t total = 0) {
    if (posting.count == 0) return;
    const uint32_t gap = posting.any ? posting.block - posting.lastBlock - 1 : posting.block;
    const size_t first = static_cast<size_t>(posting.block) << kBlockBits;
    // The size of the block is known only at the end; until then a block is
    // full (a later id closed it).
    const size_t size = total == 0 ? kBlockSize : std::min<size_t>(kBlockSize, total - first);
    const size_t bitmapChars = (size + 5) / 6;
    std::array<char, 3 * kMostVarintChars> head{};
    char* end = PutVarint(head.data(), gap);
    if (posting.bits.head == ChunkStore::kNone) {
      std::array<char, kMostVarintChars> count{};
      const size_t countChars = PutVarint(count.data(), posting.count) - count.data();
      if (bitmapChars < countChars + posting.open.size) {
        ToBitmap(posting, size);
      } else {
        end = PutVarint(end, 0);
        end = std::copy(count.data(), count.data() + countChars, end);
      }
    }
    ChunkStore::Chain& body = posting.bits.head != ChunkStore::kNone ? posting.bits : posting.open;
    size_t bodyChars = body.size;
    if (&body == &posting.bits) {
      end = PutVarint(end, 1);
      // Its characters cover 6 * bitmapChars ids: the ids beyond the block's
      // end are never set.
      BitmapAtLeast(posting, 6 * bitmapChars);
      store_.DropLast(body, body.size - BitmapBytes(6 * bitmapChars));
      const auto chars = static_cast<uint16_t>(bitmapChars);
      std::memcpy(store_.Data(body.head), &chars, sizeof chars);
      store_.Mark(body.head);
      bodyChars = bitmapChars;
    }
    const auto headChars = static_cast<size_t>(end - head.data());
    std::copy(head.data(), end, store_.Append(posting.closed, headChars));
    store_.Link(posting.closed, body);
    posting.length += static_cast<uint32_t>(headChars + bodyChars);
    posting.lastBlock = posting.block;
    posting.any = true;
    posting.count = 0;
  }

  static constexpr size_t kBitsAt = 2;  // in a bitmap's chunk
  size_t most_;
  ChunkStore store_;  // the lists' characters
  // By piece: its list in postings_ (every piece fits in 16 bits).
  static constexpr uint16_t kNoSlot = std::numeric_limits<uint16_t>::max();
  static_assert(kPieces < kNoSlot);
  std::vector<uint16_t> slots_;
  std::deque<Posting> postings_;  // in order of first occurrence; never moved
  std::vector<uint32_t> stamps_;  // by slot: the last entry that held it, plus one
  std::vector<uint32_t> letters_;
  std::u16string folded_;
  // The batch being added: a slot for each pair, the end of each entry's
  // pairs, the slots used and their counts, the entries grouped by slot.
  std::vector<uint16_t> pairs_;
  std::vector<uint32_t> entryEnds_;
  std::vector<uint32_t> batchSlots_;
  std::vector<uint32_t> counts_;
  std::vector<uint16_t> grouped_;
  // The entries of the batch that hold each letter, that start with it.
  std::array<std::vector<uint16_t>, kClasses> withLetter_;
  std::array<std::vector<uint16_t>, kClasses> startingWith_;
};

// Names on their way to the lists, made on a thread of their own when the
// run may use two processors: batches in the order of their numbers, so the
// lists are the same either way.
class PieceFeeder {
 public:
  explicit PieceFeeder(PieceLists& lists) : lists_(lists) {
    if (ProcessorsAllowed(2) > 1) worker_ = std::thread([this] { Work(); });
  }
  ~PieceFeeder() { Finish(); }
  PieceFeeder(const PieceFeeder&) = delete;
  PieceFeeder& operator=(const PieceFeeder&) = delete;

  // `name` must live until Finish.
  void Add(std::string_view name) {
    batch_.push_back(name);
    if (batch_.size() == kBatch) Hand();
  }
  // Every name added is in the lists.
  void Finish() {
    Hand();
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }

 private:
  // Small enough that a batch's pairs stay in the processor's cache.
  static constexpr size_t kBatch = 1024;
  static_assert(kBatch <= PieceLists::kMostInABatch && kBlockSize % kBatch == 0);
  static constexpr size_t kMostWaiting = 2;

  void Hand() {
    if (batch_.empty()) return;
    if (!worker_.joinable()) {
      AddToLists(batch_);
      batch_.clear();
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    waiting_.push_back(std::move(batch_));
    batch_.clear();
    lock.unlock();
    changed_.notify_all();
  }

  void AddToLists(const std::vector<std::string_view>& batch) {
    lists_.AddBatch(batch, next_);
    next_ += static_cast<uint32_t>(batch.size());
  }

  void Work() {
    for (;;) {
      std::vector<std::string_view> batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return done_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        batch = std::move(waiting_.front());
        waiting_.pop_front();
      }
      changed_.notify_all();
      AddToLists(batch);
    }
  }

  PieceLists& lists_;
  uint32_t next_ = 0;  // the number of the next name
  std::vector<std::string_view> batch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string_view>> waiting_;
  bool done_ = false;
  std::thread worker_;
};

class SearchIndexWriter {
 public:
  SearchIndexWriter(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel,
                    RunReporter& reporter, int outputFolder, int languageId)
      : project_(project),
        outputFolder_(outputFolder),
        languageId_(languageId),
        folders_(tree.Folders),
        cancel_(cancel),
        links_(project),
        order_(tree.Folders),
        output_(cancel, reporter),
        utcDates_(DatesInUtc(project)),
        folderRows_(project.TABLE_MODE != 1) {
    output_.ForSmallFiles();
    nameStart_ = project.OUTPUT_TITLE + ".search";
    pathStart_ = project.OUTPUT_FOLDER + nameStart_;
  }

  SearchIndexResult Write() {
    fingerprint_ = Fingerprint();
    if (!KeptAsItIs()) WriteIndex();
    // The script follows the program, not the tree: written either way.
    if (!Cancelled()) WriteFile(pathStart_ + "-ui.js", SearchScriptFile(project_, languageId_));
    result_.unchanged += output_.PagesUnchanged();
    result_.ok = !output_.Failed();
    return std::move(result_);
  }

 private:
  void WriteIndex() {
    lists_.emplace(EntriesAtMost());
    {
      PieceFeeder feeder(*lists_);
      feeder_ = &feeder;
      Walk();
      feeder.Finish();
      feeder_ = nullptr;
    }
    if (!Cancelled()) FinishPart();
    if (!Cancelled()) WritePieces();
    if (!Cancelled()) WriteHead();
  }

  // What the index is made from, as a number: the names, sizes and times of
  // the tree as the index shows them, the folders' paths and addresses, the
  // project's codes in the head, the format.
  std::string Fingerprint() {
    // Eight bytes at a time; every field ends with a word of its last bytes
    // and their count, so "ab", "c" and "a", "bc" differ.
    uint64_t hash = 14695981039346656037ull;
    const auto word = [&hash](uint64_t value) {
      hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
      hash ^= hash >> 29;
    };
    const auto mix = [&word](std::string_view bytes) {
      size_t at = 0;
      for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t value = 0;
        std::memcpy(&value, bytes.data() + at, 8);
        word(value);
      }
      uint64_t tail = 0;
      for (; at < bytes.size(); ++at) tail = (tail << 8) | static_cast<unsigned char>(bytes[at]);
      word(tail | (uint64_t{bytes.size() % 8} << 56));
    };
    const auto number = [&word](int64_t value) { word(static_cast<uint64_t>(value)); };
    mix("3");
    for (const size_t constant :
         {kSearchPartEntries, kOwnFileChars, kShardChars, static_cast<size_t>(kBlockBits)}) {
      number(static_cast<int64_t>(constant));
    }
    number(project_.TABLE_MODE);
    for (const std::string* code :
         {&project_.OUTPUT_TITLE, &project_.OUTPUT_EXT, &project_.LINK_FILES,
          &project_.LINK_FILENAMES, &project_.LINK_LINKS, &project_.LINK_SPACES,
          &project_.MISC_SIZEUNIT, &project_.MISC_SIZETS, &project_.MISC_DATEFORMAT,
          &project_.MISC_FOLDERSIZE}) {
      mix(*code);
    }
    mix(StandardZoneOffsetText());
    for (const CFolderNode& folder : folders_) {
      number(static_cast<int64_t>(folder.Id));
      number(static_cast<int64_t>(folder.ParentId));
      mix(folder.Name);
      number(ShownTime(folder.Modified).value_or(INT64_MIN));
      number(static_cast<int64_t>(folder.TotalSize));
      for (const CFileEntry& file : folder.Files) {
        mix(file.Name);
        number(static_cast<int64_t>(file.Size));
        number(ShownTime(file.Modified).value_or(INT64_MIN));
      }
    }
    // The addresses of the folders' files, by the project's link rules.
    const size_t root = order_.PositionOf(kRootId);
    if (root != kNone) {
      std::vector<std::pair<size_t, std::string>> pending{{root, "/"}};
      while (!pending.empty()) {
        auto [position, path] = std::move(pending.back());
        pending.pop_back();
        mix(links_.FileAddressStart(path));
        for (const size_t child : order_.ChildrenOf(position)) {
          pending.emplace_back(child, path + folders_[child].Name + "/");
        }
      }
    }
    std::string text(16, '0');
    for (size_t i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 0xF];
    return text;
  }

  // On a run over the same tree the index in place stays as it is, untouched,
  // when its head names the same fingerprint and every file it names is there.
  bool KeptAsItIs() {
    std::string head;
    if (ReadRegularFile(pathStart_ + ".js", head, 1 << 20) != ReadResult::kRead) return false;
    const auto field = [&head](std::string_view key) -> std::string {
      const std::string start = "\"" + std::string(key) + "\":";
      const size_t at = head.find(start);
      if (at == std::string::npos) return "";
      const size_t from = at + start.size();
      const size_t end =
          head.find_first_of(",}", head[from] == '"' ? head.find('"', from + 1) : from);
      std::string value = head.substr(from, end == std::string::npos ? 0 : end - from);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    };
    if (!head.starts_with("\xEF\xBB\xBFtavolinSearch.head({\"version\":2,") ||
        field("tree") != fingerprint_) {
      return false;
    }
    const std::string parts = field("parts"), shards = field("shards"), entries = field("entries");
    if (!IsDigits(parts) || !IsDigits(shards) || !IsDigits(entries)) return false;
    std::vector<std::string> names;
    for (size_t n = 0, count = std::stoul(parts); n < count; ++n)
      names.push_back("-e" + std::to_string(n));
    for (size_t n = 0, count = std::stoul(shards); n < count; ++n)
      names.push_back("-t" + std::to_string(n));
    const std::string own = field("own");
    for (size_t from = 0; from < own.size();) {
      const size_t end = std::min(own.find(',', from), own.size());
      const std::string piece = own.substr(from, end - from);
      if (!IsDigits(piece)) return false;
      names.push_back("-p" + piece);
      from = end + 1;
    }
    names.push_back("");
    std::vector<std::string> files;
    for (const std::string& name : names) {
      const std::string file = nameStart_ + name + ".js";
      const bool there =
          outputFolder_ >= 0
              ? ::faccessat(outputFolder_, file.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0
              : ::access((pathStart_ + name + ".js").c_str(), F_OK) == 0;
      if (!there) return false;
      files.push_back(pathStart_ + name + ".js");
    }
    result_.files = std::move(files);
    result_.unchanged = result_.files.size();
    result_.entries = std::stoul(entries);
    return true;
  }

  std::optional<int64_t> ShownTime(int64_t time) {
    if (utcDates_) return time;
    const std::optional<long> offset = zoneOffsets_.At(time);
    if (!offset) return std::nullopt;
    return time + *offset;
  }

  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // A row of a folder's table, or a sub-folder whose rows follow in place.
  struct Item {
    uint8_t kind = 0;  // 0 file, 1 folder row, 2 the rows below a folder
    size_t index = 0;  // in the folder's files, or the sub-folder's position
  };
  struct Frame {
    size_t position;
    std::string path;
    std::vector<Item> items;
    size_t next = 0;
  };

  // The rows of a folder's table and its sub-folders, in natural order of
  // their paths: a sub-folder's rows sort as its name with "/" after it. On
  // equal keys files come before folder rows, in the table's order.
  Frame FrameOf(size_t position, std::string path) {
    Frame frame{position, std::move(path), {}, 0};
    const CFolderNode& folder = folders_[position];
    for (const size_t child : order_.ChildrenOf(position)) {
      const CFolderNode& sub = folders_[child];
      if (folderRows_ && !ListedInParent(sub)) continue;
      if (folderRows_) frame.items.push_back({1, child});
      frame.items.push_back({2, child});
    }
    for (size_t i = 0; i < folder.Files.size(); ++i) frame.items.push_back({0, i});
    // Files listed by name often come in this order already, which the names
    // themselves mostly tell without a key.
    if (!std::is_sorted(
            frame.items.begin(), frame.items.end(),
            [this, &folder](const Item& a, const Item& b) { return Before(folder, a, b); })) {
      SortByKeys(folder, frame.items);
    }
    return frame;
  }

  std::string_view NameOf(const CFolderNode& folder, const Item& item) const {
    return item.kind == 0 ? std::string_view(folder.Files[item.index].Name)
                          : std::string_view(folders_[item.index].Name);
  }

  bool Before(const CFolderNode& folder, const Item& a, const Item& b) {
    const std::string_view nameA = NameOf(folder, a);
    const std::string_view nameB = NameOf(folder, b);
    std::optional<std::strong_ordering> order =
        CompareAsciiSortKeys(nameA, a.kind == 2, nameB, b.kind == 2);
    if (!order) {
      keyA_.clear();
      keyB_.clear();
      AppendSortKey(nameA, folded_, keyA_);
      if (a.kind == 2) keyA_ += u'/';
      AppendSortKey(nameB, folded_, keyB_);
      if (b.kind == 2) keyB_ += u'/';
      order = keyA_ <=> keyB_;
    }
    return *order != 0 ? *order < 0 : a.kind < b.kind;
  }

  // The keys made once each, one after the other in one buffer.
  void SortByKeys(const CFolderNode& folder, std::vector<Item>& items) {
    struct Keyed {
      uint32_t start;
      uint32_t length;
      Item item;
    };
    std::u16string keys;
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (const Item& item : items) {
      const size_t start = keys.size();
      AppendSortKey(NameOf(folder, item), folded_, keys);
      if (item.kind == 2) keys += u'/';
      keyed.push_back(
          {static_cast<uint32_t>(start), static_cast<uint32_t>(keys.size() - start), item});
    }
    const std::u16string_view view = keys;
    std::stable_sort(keyed.begin(), keyed.end(), [view](const Keyed& a, const Keyed& b) {
      const std::u16string_view keyA = view.substr(a.start, a.length);
      const std::u16string_view keyB = view.substr(b.start, b.length);
      return keyA != keyB ? keyA < keyB : a.item.kind < b.item.kind;
    });
    for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].item;
  }

  void Walk() {
    const size_t root = order_.PositionOf(kRootId);
    if (root == kNone) return;
    std::vector<bool> done(folders_.size(), false);
    done[root] = true;
    std::vector<Frame> stack;
    stack.push_back(FrameOf(root, "/"));
    while (!stack.empty() && !Cancelled()) {
      Frame& frame = stack.back();
      if (frame.next == frame.items.size()) {
        stack.pop_back();
        continue;
      }
      const Item item = std::move(frame.items[frame.next++]);
      const CFolderNode& folder = folders_[frame.position];
      if (item.kind == 0) {
        const CFileEntry& file = folder.Files[item.index];
        AddEntry(frame.position, frame.path, file.Name,
                 static_cast<int64_t>(
                     std::min<uint64_t>(file.Size, std::numeric_limits<int64_t>::max())),
                 file.Modified, 0);
      } else if (item.kind == 1) {
        const CFolderNode& sub = folders_[item.index];
        AddEntry(frame.position, frame.path, sub.Name, FolderSize(sub), sub.Modified, sub.Id);
      } else if (!done[item.index]) {
        done[item.index] = true;
        std::string path = frame.path + folders_[item.index].Name + "/";
        stack.push_back(FrameOf(item.index, std::move(path)));
      }
    }
  }

  // Every file and, with folder rows, every sub-folder of every folder: no
  // fewer than the entries the walk adds.
  size_t EntriesAtMost() const {
    size_t most = 0;
    for (size_t position = 0; position < folders_.size(); ++position) {
      most += folders_[position].Files.size();
      if (folderRows_) most += order_.ChildrenOf(position).size();
    }
    return most;
  }

  // A folder's size in its parent's table; -1 when the table shows <DIR>.
  int64_t FolderSize(const CFolderNode& folder) const {
    if (project_.MISC_FOLDERSIZE != "Y") return -1;
    return static_cast<int64_t>(
        std::min<uint64_t>(folder.TotalSize, std::numeric_limits<int64_t>::max()));
  }

  // One entry, one string: "f size time shared[ id]|name". f is the index of
  // its folder in the part, size -1 for <DIR>, time as the page shows it, as
  // the difference from the entry before in the part ("-" for none), shared
  // how many characters the name has in common with the name before (ASCII
  // only, so bytes and characters agree), the name only from there; id the
  // folder's own id for a folder row. All numbers in base 36.
  void AddEntry(size_t position, const std::string& path, std::string_view name, int64_t size,
                int64_t time, uint64_t ownId) {
    if (partEntries_ == kSearchPartEntries) FinishPart();
    const size_t record = FolderRecord(position, path);
    // The numbers on the stack, then the text in one piece.
    std::array<char, 96> fields;
    char* out = fields.data();
    const std::string_view start = partEntries_ == 0 ? "\n[\"" : ",\"";
    out = std::copy(start.begin(), start.end(), out);
    out = PutBase36(out, record);
    *out++ = ' ';
    out = PutSigned36(out, size);
    *out++ = ' ';
    out = PutShownTime(out, time);
    *out++ = ' ';
    size_t shared = 0;
    while (shared < name.size() && shared < previousName_.size() &&
           name[shared] == previousName_[shared] &&
           static_cast<unsigned char>(name[shared]) < 0x80) {
      ++shared;
    }
    out = PutBase36(out, shared);
    if (ownId != 0) {
      *out++ = ' ';
      out = PutBase36(out, ownId);
    }
    *out++ = '|';
    entries_.append(fields.data(), out);
    AppendJsonText(entries_, name.substr(shared), JsonForm::kInPage);
    entries_ += '"';
    previousName_.assign(name);
    ++partEntries_;
    feeder_->Add(name);
    ++result_.entries;
  }

  char* PutShownTime(char* out, int64_t time) {
    const std::optional<int64_t> shown = ShownTime(time);
    if (!shown) {
      *out++ = '-';
      return out;
    }
    out = PutSigned36(out, *shown - previousTime_);
    previousTime_ = *shown;
    return out;
  }

  // The index of the folder's record in the part being made, added when new:
  // [id, "path", "address"], the folder's path below the source and the start
  // of its files' addresses, as the pages link them.
  size_t FolderRecord(size_t position, const std::string& path) {
    for (size_t i = 0; i < partFolders_.size(); ++i) {
      if (partFolders_[i] == position) return i;
    }
    partFolders_.push_back(position);
    folders_text_ += partFolders_.size() == 1 ? "\n[" : ",\n";
    folders_text_ += "[\"";
    AppendBase36(folders_text_, folders_[position].Id);
    folders_text_ += "\",";
    AppendJsonString(folders_text_, path, JsonForm::kInPage);
    folders_text_ += ',';
    std::string address = links_.FileAddressStart(path);
    ReplaceAll(address, "&lt;", "<");
    ReplaceAll(address, "&gt;", ">");
    ReplaceAll(address, "&quot;", "\"");
    ReplaceAll(address, "&amp;", "&");
    AppendJsonString(folders_text_, address, JsonForm::kInPage);
    folders_text_ += ']';
    return partFolders_.size() - 1;
  }

  void FinishPart() {
    if (partEntries_ == 0) return;
    const size_t part = parts_++;
    std::string text = "tavolinSearch.part(" + std::to_string(part) + ",";
    text += folders_text_;
    text += "],";
    text += entries_;
    text += "]);\n";
    WriteFile(pathStart_ + "-e" + std::to_string(part) + ".js", text);
    entries_.clear();
    folders_text_.clear();
    partFolders_.clear();
    partEntries_ = 0;
    previousName_.clear();
    previousTime_ = 0;
  }

  // Short lists in shards of about kShardChars, grouped by their first two
  // characters; long lists in a file each: {"piece":"list", or the length of
  // the list in a file of its own as a number}, pieces in base 36. The
  // lengths let a query read the rarest pieces first.
  void WritePieces() {
    lists_->Finish(result_.entries);
    size_t inlineChars = 0;
    for (uint32_t piece = 0; piece < kPieces; ++piece) {
      const size_t length = lists_->LengthOf(piece);
      if (length <= kOwnFileChars) inlineChars += length;
    }
    shards_ = std::max<size_t>(1, std::min<size_t>(kPairs, inlineChars / kShardChars + 1));
    // The long lists first, each in a file of its own; then shard by shard,
    // so that no more than one shard's text is held beside the lists.
    std::vector<std::pair<uint32_t, size_t>> ownLengths;  // by piece
    std::vector<std::vector<uint32_t>> members(shards_);
    for (uint32_t piece = 0; piece < kPieces && !Cancelled(); ++piece) {
      if (!lists_->Holds(piece)) continue;
      members[ShardOf(piece, shards_)].push_back(piece);
      const size_t length = lists_->LengthOf(piece);
      if (length <= kOwnFileChars) continue;
      ownLengths.emplace_back(piece, length);
      if (!own_.empty()) own_ += ',';
      own_ += std::to_string(piece);
      std::string file = "tavolinSearch.piece(" + std::to_string(piece) + ",\"";
      lists_->AppendList(piece, file);
      file += "\");\n";
      WriteFile(pathStart_ + "-p" + std::to_string(piece) + ".js", file);
    }
    for (size_t s = 0; s < shards_ && !Cancelled(); ++s) {
      std::string text = "tavolinSearch.shard(" + std::to_string(s) + ",{";
      for (const uint32_t piece : members[s]) {
        if (!text.ends_with('{')) text += ',';
        text += '"';
        AppendBase36(text, piece);
        text += "\":";
        const auto own = std::lower_bound(ownLengths.begin(), ownLengths.end(),
                                          std::pair<uint32_t, size_t>(piece, 0));
        if (own != ownLengths.end() && own->first == piece) {
          text += std::to_string(own->second);
        } else {
          text += '"';
          lists_->AppendList(piece, text);
          text += '"';
        }
      }
      text += "});\n";
      WriteFile(pathStart_ + "-t" + std::to_string(s) + ".js", text);
    }
  }

  void WriteHead() {
    std::string text =
        "tavolinSearch.head({\"version\":2,\"entries\":" + std::to_string(result_.entries) +
        ",\"partEntries\":" + std::to_string(kSearchPartEntries) +
        ",\"parts\":" + std::to_string(parts_) + ",\"shards\":" + std::to_string(shards_) +
        ",\"mode\":" + std::to_string(project_.TABLE_MODE);
    text += ",\"tree\":\"" + fingerprint_ + "\",\"own\":\"" + own_ + "\"";
    const auto add = [&text](std::string_view key, std::string_view value) {
      text += ",\"";
      text += key;
      text += "\":";
      AppendJsonString(text, value, JsonForm::kInPage);
    };
    add("title", project_.OUTPUT_TITLE);
    add("ext", project_.OUTPUT_EXT);
    add("files", project_.LINK_FILES);
    add("nameCase", project_.LINK_FILENAMES);
    add("linkCase", project_.LINK_LINKS);
    add("spaces", project_.LINK_SPACES);
    add("sizeUnit", project_.MISC_SIZEUNIT);
    add("separators", project_.MISC_SIZETS);
    add("dates", project_.MISC_DATEFORMAT);
    add("zone", StandardZoneOffsetText());
    text += "});\n";
    WriteFile(pathStart_ + ".js", text);
  }

  // Made in the held output folder, like the pages, so that a folder swapped
  // for a link during the run is never written through.
  void WriteFile(const std::string& path, std::string_view text) {
    const bool open = outputFolder_ >= 0
                          ? output_.OpenOutput(path, outputFolder_, 0,
                                               nameStart_ + path.substr(pathStart_.size()))
                          : output_.OpenOutput(path);
    if (!open) return;
    output_.WriteText(text);
    if (output_.ClosePage()) result_.files.push_back(path);
  }

  const CProject& project_;
  const int outputFolder_;
  const int languageId_;
  const std::deque<CFolderNode>& folders_;
  std::atomic<bool>& cancel_;
  Links links_;
  const TreeIndex order_;
  PageOutput output_;
  const bool utcDates_;
  ZoneOffsets zoneOffsets_;
  const bool folderRows_;
  std::u16string folded_;  // room for a name being folded
  std::u16string keyA_;
  std::u16string keyB_;
  std::string nameStart_;  // the files' names without their numbers
  std::string pathStart_;

  // The part being made.
  std::string folders_text_;
  std::string entries_;
  size_t partEntries_ = 0;
  std::vector<size_t> partFolders_;  // positions of the folders with a record
  std::string previousName_;
  int64_t previousTime_ = 0;
  size_t parts_ = 0;

  std::optional<PieceLists> lists_;
  PieceFeeder* feeder_ = nullptr;
  size_t shards_ = 1;
  std::string fingerprint_;
  std::string own_;  // the pieces with a file of their own

  SearchIndexResult result_;
};

}  // namespace

SearchIndexResult WriteSearchIndex(const CProject& project, const FolderTree& tree,
                                   std::atomic<bool>& cancel, RunReporter& reporter,
                                   int outputFolder, int languageId) {
  SearchIndexWriter writer(project, tree, cancel, reporter, outputFolder, languageId);
  return writer.Write();
}

}  // namespace tavolin
