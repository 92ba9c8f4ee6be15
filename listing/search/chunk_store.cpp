/*
 * Stores character sequences as chains of chunks cut from large slabs. A writer asks Room for
 * space, fills it and reports the length to Used; Append joins both steps for a known length. The
 * mutex covers taking and freeing chunks, but not changes to a chain, so a chain needs one writer
 * at a time. Free sorts chunks by size class for New to reuse.
 */
#include "listing/search/chunk_store.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>

namespace tavolin {
namespace {

constexpr size_t kLeastChunk = 16;

// Class c holds capacities from 2^c to 2^(c+1)-1: 20 goes to class 4, with 16 to 31.
size_t ClassBelow(size_t capacity) { return std::bit_width(capacity) - 1; }

}  // namespace

ChunkStore::Id ChunkStore::New(size_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A freed chunk of a class whose every member is large enough, but not
  // much larger: what is not used of a chunk stays unused once the chain
  // goes on in another.
  const size_t least = std::bit_width(capacity - 1);
  // For 20 the search starts at class 5, where the smallest chunk has 32, and ends with class 6.
  for (size_t c = least; c < std::min(kClasses, least + 2); ++c) {
    if (free_[c].empty()) continue;
    const Id id = free_[c].back();
    free_[c].pop_back();
    Head head = HeadOf(id);
    // The chunk still carries the link and size of its former chain.
    head.next = kNone;
    head.size = 0;
    head.capacity = static_cast<uint16_t>(CapacityOf(head));
    SetHead(id, head);
    return id;
  }
  // Rounding to a multiple of 4 keeps the following heads aligned: 21 bytes become 24.
  const size_t bytes = (sizeof(Head) + capacity + 3) & ~size_t{3};
  if (used_ + bytes > kSlab) {
    if (slabCount_ == slabs_.size()) throw std::bad_alloc();
    slabs_[slabCount_++] = std::make_unique_for_overwrite<char[]>(kSlab);
    used_ = 0;
  }
  const auto id = static_cast<Id>(((slabCount_ - 1) << kSlabBits) | used_);
  used_ += bytes;
  SetHead(id, {kNone, 0, static_cast<uint16_t>(capacity)});
  return id;
}

// wanted matters only for a new chunk: with 8 free in the tail, least 5 and wanted 100 give those
// 8. The space does not count until Used is called.
std::span<char> ChunkStore::Room(Chain& chain, size_t least, size_t wanted) {
  if (chain.tail != kNone) {
    // A marked chunk is read in a way of its own: nothing is added to it.
    const Head tail = HeadOf(chain.tail);
    if ((tail.capacity & kMarked) == 0 && CapacityOf(tail) - tail.size >= least) {
      return {Data(chain.tail) + tail.size, CapacityOf(tail) - tail.size};
    }
  }
  const size_t capacity = std::min(kMostChunk, std::max({least, wanted, kLeastChunk}));
  if (least > capacity) throw std::length_error("more than a chunk holds");
  const Id id = New(capacity);
  if (chain.tail == kNone) {
    chain.head = id;
  } else {
    Head tail = HeadOf(chain.tail);
    tail.next = id;
    SetHead(chain.tail, tail);
  }
  chain.tail = id;
  return {Data(id), capacity};
}

void ChunkStore::Used(Chain& chain, size_t chars) {
  if (chars == 0) return;
  Head tail = HeadOf(chain.tail);
  tail.size = static_cast<uint16_t>(tail.size + chars);
  SetHead(chain.tail, tail);
  chain.size += static_cast<uint32_t>(chars);
}

char* ChunkStore::Append(Chain& chain, size_t chars) {
  char* at = Room(chain, chars, chars).data();
  Used(chain, chars);
  return at;
}

ChunkStore::Chain ChunkStore::Zeros(size_t chars) {
  Chain chain;
  std::fill_n(Append(chain, chars), chars, '\0');
  return chain;
}

// Takes from the last chunk alone, so chars must not exceed what that chunk holds.
void ChunkStore::DropLast(Chain& chain, size_t chars) {
  Head tail = HeadOf(chain.tail);
  tail.size = static_cast<uint16_t>(tail.size - chars);
  SetHead(chain.tail, tail);
  chain.size -= static_cast<uint32_t>(chars);
}

void ChunkStore::Link(Chain& to, Chain& from) {
  if (from.head == kNone) return;
  if (to.tail == kNone) {
    to.head = from.head;
  } else {
    Head tail = HeadOf(to.tail);
    tail.next = from.head;
    SetHead(to.tail, tail);
  }
  to.tail = from.tail;
  to.size += from.size;
  // The chunks now belong to `to`; left in both chains, they would be freed twice.
  from = Chain{};
}

void ChunkStore::Free(Chain& chain) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Id id = chain.head; id != kNone;) {
    const Head head = HeadOf(id);
    free_[ClassBelow(CapacityOf(head))].push_back(id);
    id = head.next;
  }
  chain = Chain{};
}

}  // namespace tavolin
