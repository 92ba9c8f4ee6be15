/*
 * Builds, for each piece, the list of entries whose names hold it, block by block. PieceFeeder
 * gathers names into batches and passes them on in order, to a worker thread if there is one;
 * AddBatch groups a batch by piece and AddIds adds each group to the piece's open block.
 * CloseBlock writes a block out once an id of a later block arrives, or when PieceLists::Finish
 * closes the last ones. Ids must therefore only grow, and the feeder must be finished before the
 * lists are, and the lists before they are read.
 */
#include "listing/search/piece_lists.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>
#include <span>

#include "listing/processors.h"

namespace tavolin {

void PieceLists::Finish(size_t total) {
  // Both threads draw from this counter, so each posting is closed by one thread alone. `other` is
  // declared after everything it uses and joins when it is destroyed, before they go.
  std::atomic<size_t> next = 0;
  const auto close = [this, total, &next] {
    for (size_t i = next++; i < postings_.size(); i = next++) CloseBlock(postings_[i], total);
  };
  std::optional<std::jthread> other;
  if (ProcessorsAllowed(2) > 1) other.emplace(close);
  close();
}

size_t PieceLists::LengthOf(uint32_t piece) const {
  const uint16_t slot = slots_[piece];
  return slot == kNoSlot ? 0 : postings_[slot].length;
}

void PieceLists::AppendList(uint32_t piece, std::string& out) const {
  if (!Holds(piece)) return;
  for (ChunkStore::Id id = postings_[slots_[piece]].closed.head; id != ChunkStore::kNone;
       id = store_.Next(id)) {
    const std::string_view text = store_.Piece(id);
    if (!store_.Marked(id)) {
      out += text;
      continue;
    }
    // A marked chunk is a bitmap: the number of characters to write comes first, the bits start at
    // kBitsAt.
    uint16_t chars = 0;
    std::memcpy(&chars, text.data(), sizeof chars);
    const auto* bits = reinterpret_cast<const uint8_t*>(text.data() + kBitsAt);
    const size_t from = out.size();
    out.resize(from + chars);
    char* written = out.data() + from;
    for (size_t c = 0; c < chars; ++c) {
      const size_t bit = 6 * c;
      // Six bits may straddle two bytes: character 1 starts at bit 6, with two bits from byte 0
      // and four from byte 1. The second byte is read even when it is not needed, so it must lie
      // within the chunk.
      const unsigned word = bits[bit / 8] | (unsigned{bits[bit / 8 + 1]} << 8);
      written[c] = kDigits64[(word >> (bit % 8)) & 63];
    }
  }
}

// `first` is the id of the first name. All ids of a batch must lie in one block, since AddIds
// takes the block from a group's first entry.
void PieceLists::AddBatch(const std::vector<std::string_view>& names, uint32_t first) {
  pairs_.clear();
  entryEnds_.clear();
  batchSlots_.clear();
  for (auto& entries : withLetter_) entries.clear();
  for (auto& entries : startingWith_) entries.clear();
  for (uint32_t entry = 0; entry < names.size(); ++entry) {
    // The stamp is the id plus one: different for each name, and never the 0 that a new slot
    // starts with.
    CollectPieces(names[entry], first + entry + 1, static_cast<uint16_t>(entry));
    entryEnds_.push_back(static_cast<uint32_t>(pairs_.size()));
  }
  AddThreeLetterPieces(first);
  for (uint32_t letter = 0; letter < kClasses; ++letter) {
    AddAll(Piece(letter, kStart, kStart), withLetter_[letter], first);
    AddAll(Piece(kStart, letter, kStart), startingWith_[letter], first);
  }
}

// A counting sort by slot. The counts become starting places, and each placed entry moves its
// slot's place on: counts 2 and 1 become starts 0 and 2, then ends 2 and 3. Pairs are read in
// entry order, so the ids of each slot come out ascending, as AddIds needs.
void PieceLists::AddThreeLetterPieces(uint32_t first) {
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
    // Back to zero for the next batch, where Collect takes a zero count to mean the slot is not
    // yet listed.
    counts_[slot] = 0;
    from = end;
  }
}

void PieceLists::AddAll(uint32_t piece, const std::vector<uint16_t>& entries, uint32_t first) {
  if (entries.empty()) return;
  AddIds(postings_[SlotOf(piece)], first, entries.data(), entries.size());
}

// Slots are given out in order of first use; 39 * 39 * 39 = 59319 pieces fit in 16 bits. A new
// slot may move `postings_`, so no reference to a posting may be held across this call.
uint16_t PieceLists::SlotOf(uint32_t piece) {
  uint16_t& slot = slots_[piece];
  if (slot == kNoSlot) {
    slot = static_cast<uint16_t>(postings_.size());
    postings_.emplace_back();
    counts_.push_back(0);
    stamps_.push_back(0);
  }
  return slot;
}

// Each letter of the name is the middle of exactly one piece, so the bits set in `letters` are the
// name's different letters, without the marks. "ab" gives "^ab" and "ab$", and the bits of a and
// b.
void PieceLists::CollectPieces(std::string_view name, uint32_t stamp, uint16_t entry) {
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

void PieceLists::Collect(uint32_t piece, uint32_t stamp) {
  const uint16_t slot = SlotOf(piece);
  // A piece that comes twice in a name, as "aaa" does in "aaaa", is counted once.
  if (stamps_[slot] == stamp) return;
  stamps_[slot] = stamp;
  if (counts_[slot]++ == 0) batchSlots_.push_back(slot);
  pairs_.push_back(slot);
}

// Adds ascending ids, all later than those already in the posting. A block starts as differences
// and, once turned into a bitmap, stays one until it is closed.
void PieceLists::AddIds(Posting& posting, uint32_t first, const uint16_t* entries, size_t count) {
  const uint32_t block = (first + entries[0]) >> kBlockBits;
  if (posting.count > 0 && block != posting.block) CloseBlock(posting);
  if (posting.count == 0) {
    posting.block = block;
    // One before the block's first id, so the first difference is the offset within the block:
    // offsets 5, 6 and 9 are written as 5, 0 and 2. For block 0 this wraps round, and the unsigned
    // subtraction below wraps it back.
    posting.last = (block << kBlockBits) - 1;
  }
  posting.count += static_cast<uint32_t>(count);
  const uint32_t start = block << kBlockBits;
  if (posting.bits.head != ChunkStore::kNone) {
    // May replace the chunk, so the pointer to the bits is taken only afterwards.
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
      // What was written must be counted before more room is asked for, as the store finds the end
      // of the chain by it.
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

size_t PieceLists::MostIdsIn(uint32_t block) const {
  const size_t start = static_cast<size_t>(block) << kBlockBits;
  // At least 1 and at most a full block; the std::max keeps the subtraction from going below zero.
  // With most_ at 70000, block 1 has 70000 - 65536 = 4464.
  return std::min<size_t>(kBlockSize, std::max(most_, start + 1) - start);
}

void PieceLists::ToBitmap(Posting& posting, size_t ids) {
  posting.bits = store_.Zeros(BitmapBytes(ids));
  char* bits = store_.Data(posting.bits.head) + kBitsAt;
  // Adding the first difference plus one wraps to the difference itself, so 5, 0, 2 sets bits 5, 6
  // and 9.
  uint32_t at = std::numeric_limits<uint32_t>::max();  // before the block's first id
  for (ChunkStore::Id id = posting.open.head; id != ChunkStore::kNone; id = store_.Next(id)) {
    // A reader for each chunk is enough, because AddIds never splits a difference between two.
    VarintReader reader(store_.Piece(id));
    while (!reader.Done()) {
      at += reader.Next() + 1;
      bits[at / 8] |= static_cast<char>(1 << (at % 8));
    }
  }
  store_.Free(posting.open);
}

void PieceLists::BitmapAtLeast(Posting& posting, size_t ids) {
  if (posting.bits.size >= BitmapBytes(ids)) return;
  ChunkStore::Chain longer = store_.Zeros(BitmapBytes(ids));
  // Copies the whole old chunk, with the bytes before kBitsAt; the added part is already zero.
  std::copy_n(store_.Data(posting.bits.head), posting.bits.size, store_.Data(longer.head));
  store_.Free(posting.bits);
  posting.bits = longer;
}

// Writes the open block behind the closed ones: the gap, then 0, the count and the differences, or
// 1 and the bitmap. A `total` of 0 means that the block is full.
void PieceLists::CloseBlock(Posting& posting, size_t total) {
  if (posting.count == 0) return;
  // The number of blocks skipped: block 5 after block 2 gives 2. The first block gives its own
  // number.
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
    // The gap and the 0 or 1 cost the same in both forms and are left out. On a tie the
    // differences stay.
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
    // A full block takes 10923 characters, which fits in 16 bits.
    std::memcpy(store_.Data(body.head), &chars, sizeof chars);
    // The mark keeps the next block's head out of this chunk, so that AppendList can tell text
    // from bits chunk by chunk.
    store_.Mark(body.head);
    bodyChars = bitmapChars;
  }
  const auto headChars = static_cast<size_t>(end - head.data());
  std::copy(head.data(), end, store_.Append(posting.closed, headChars));
  // Linking leaves `body` empty, so the next block starts without a bitmap or differences.
  store_.Link(posting.closed, body);
  posting.length += static_cast<uint32_t>(headChars + bodyChars);
  posting.lastBlock = posting.block;
  posting.any = true;
  posting.count = 0;
}

PieceFeeder::PieceFeeder(PieceLists& lists) : lists_(lists) {
  // Started in the body, when the other members the thread uses have been set up.
  if (ProcessorsAllowed(2) > 1) worker_ = std::thread([this] { Work(); });
}

// Only the view is kept, so the characters must stay in place until the batch has been added to
// the lists.
void PieceFeeder::Add(std::string_view name) {
  batch_.push_back(name);
  if (batch_.size() == kBatch) Hand();
}

void PieceFeeder::Finish() {
  Hand();
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    done_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void PieceFeeder::Hand() {
  if (batch_.empty()) return;
  if (!worker_.joinable()) {
    AddToLists(batch_);
    batch_.clear();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Holds the caller back while the queue is full, which bounds the names waiting.
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(batch_));
  batch_.clear();
  lock.unlock();
  changed_.notify_all();
}

// Run by the worker if there is one, otherwise by the caller, so `next_` needs no lock. Batches
// come in the order they were handed over, which makes ids follow the order of Add.
void PieceFeeder::AddToLists(const std::vector<std::string_view>& batch) {
  lists_.AddBatch(batch, next_);
  next_ += static_cast<uint32_t>(batch.size());
}

void PieceFeeder::Work() {
  for (;;) {
    std::vector<std::string_view> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return done_ || !waiting_.empty(); });
      // Empty here means `done_` is set: the worker leaves only after the queue has run dry.
      if (waiting_.empty()) return;
      batch = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Wakes a Hand that waits for space; the batch is then worked through without the lock, so
    // more can be queued meanwhile.
    changed_.notify_all();
    AddToLists(batch);
  }
}

}  // namespace tavolin
