// The entry lists of the search index's pieces, made from the names in the
// order of their numbers and kept as the characters they are written in.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listing/search/chunk_store.h"
#include "listing/search/index_format.h"

namespace tavolin {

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
  void Finish(size_t total);
  // The length of a piece's list; 0 when no name holds it.
  size_t LengthOf(uint32_t piece) const;
  void AppendList(uint32_t piece, std::string& out) const;
  bool Holds(uint32_t piece) const { return slots_[piece] != kNoSlot; }

  static constexpr size_t kMostInABatch = 1 << 16;  // places in 16 bits

  // Names with the numbers `first` and on.
  void AddBatch(const std::vector<std::string_view>& names, uint32_t first);

 private:
  // The pairs of piece and entry, grouped by piece: each slot's range in
  // `grouped_`, in order of first use, then the ids of each range.
  void AddThreeLetterPieces(uint32_t first);

  void AddAll(uint32_t piece, const std::vector<uint16_t>& entries, uint32_t first);

  uint16_t SlotOf(uint32_t piece);

  // The pieces of "^name$", each once, and the name's characters alone;
  // `stamp` is the entry's number plus one, `entry` its place in the batch.
  void CollectPieces(std::string_view name, uint32_t stamp, uint16_t entry);

  void Collect(uint32_t piece, uint32_t stamp);

  // The ids `first` + each of `entries`, ascending, all in one block: a
  // batch never spans two.
  void AddIds(Posting& posting, uint32_t first, const uint16_t* entries, size_t count);

  // No list of a block is longer than the block's bitmap and still written
  // as differences: from there on, whatever else the block holds, its bitmap
  // is the shorter. A block is taken as long as it may be, so the bitmap is
  // never chosen too early.
  size_t MostDifferenceChars(uint32_t block) const { return (MostIdsIn(block) + 5) / 6; }
  size_t MostIdsIn(uint32_t block) const;

  // Bytes of a bitmap of `ids` ids, as many as its characters cover: its
  // count of characters, its bits, and a byte more, into which the bits of
  // its last character may reach.
  static constexpr size_t BitmapBytes(size_t ids) {
    return kBitsAt + ((ids + 5) / 6 * 6 + 7) / 8 + 1;
  }

  // The open block's differences become its bitmap of `ids` ids, as many as
  // the block may hold: from here on the bitmap is the shorter form whatever
  // the block's size.
  void ToBitmap(Posting& posting, size_t ids);

  // The bitmap is made as long as the block may need from the number of
  // entries known beforehand; should that fall short, it grows.
  void BitmapAtLeast(Posting& posting, size_t ids);

  // The open block goes after the finished ones: gap from the last block
  // written, then 0 and the count and the differences, or 1 and the bitmap
  // when that is shorter.
  void CloseBlock(Posting& posting, size_t total = 0);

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
  explicit PieceFeeder(PieceLists& lists);
  ~PieceFeeder() { Finish(); }
  PieceFeeder(const PieceFeeder&) = delete;
  PieceFeeder& operator=(const PieceFeeder&) = delete;

  // `name` must live until Finish.
  void Add(std::string_view name);
  // Every name added is in the lists.
  void Finish();

 private:
  // Small enough that a batch's pairs stay in the processor's cache.
  static constexpr size_t kBatch = 1024;
  static_assert(kBatch <= PieceLists::kMostInABatch && kBlockSize % kBatch == 0);
  static constexpr size_t kMostWaiting = 2;

  void Hand();

  void AddToLists(const std::vector<std::string_view>& batch);

  void Work();

  PieceLists& lists_;
  uint32_t next_ = 0;  // the number of the next name
  std::vector<std::string_view> batch_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string_view>> waiting_;
  bool done_ = false;
  std::thread worker_;
};

}  // namespace tavolin
