// Texts kept as chains of chunks carved from large slabs, for many texts
// that grow side by side: a text grows without moving what it holds, and no
// freed holes are left between the texts, as growing strings leave them.
// Slabs are freed all at once with the store; a freed chain's chunks serve
// later chains. Chains may be grown on several threads, each its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace tavolin {

class ChunkStore {
 public:
  using Id = uint32_t;
  static constexpr Id kNone = std::numeric_limits<Id>::max();
  // The most characters a chunk holds.
  static constexpr size_t kMostChunk = 0x7FFF;

  struct Chain {
    Id head = kNone;
    Id tail = kNone;
    uint32_t size = 0;
  };

  // Room for `chars` more characters at the end of `chain`, in one piece:
  // where they start.
  char* Append(Chain& chain, size_t chars);
  // The room left at the end of `chain`, or, when that is less than
  // `least`, a new chunk of `wanted` or more. Used() then counts what was
  // written there.
  std::span<char> Room(Chain& chain, size_t least, size_t wanted);
  void Used(Chain& chain, size_t chars);
  // A chain of one chunk of `chars` zeros.
  Chain Zeros(size_t chars);
  // The last `chars` characters of `chain` taken away; they lie in its last
  // chunk.
  void DropLast(Chain& chain, size_t chars);
  // `from` added to the end of `to`, without a copy; `from` is left empty.
  void Link(Chain& to, Chain& from);
  // The chunks of `chain` kept for later chains; `chain` is left empty.
  void Free(Chain& chain);

  // A mark on a chunk, for its reader, who reads it in a way of its own:
  // nothing more is added to a marked chunk.
  void Mark(Id id) {
    Head head = HeadOf(id);
    head.capacity |= kMarked;
    SetHead(id, head);
  }
  bool Marked(Id id) const { return (HeadOf(id).capacity & kMarked) != 0; }

  // The characters of the chunk `id`, and the chunk after it.
  char* Data(Id id) { return At(id) + sizeof(Head); }
  std::string_view Piece(Id id) const { return {At(id) + sizeof(Head), HeadOf(id).size}; }
  Id Next(Id id) const { return HeadOf(id).next; }

 private:
  struct Head {
    Id next;
    uint16_t size;
    uint16_t capacity;  // with the mark in its top bit
  };
  static constexpr uint16_t kMarked = 0x8000;
  static size_t CapacityOf(const Head& head) { return head.capacity & ~size_t{kMarked}; }
  static constexpr size_t kSlabBits = 20;
  static constexpr size_t kSlab = size_t{1} << kSlabBits;
  static constexpr size_t kClasses = 15;  // free chunks by the power of two below their room

  Id New(size_t capacity);
  char* At(Id id) const { return slabs_[id >> kSlabBits].get() + (id & (kSlab - 1)); }
  Head HeadOf(Id id) const {
    Head head;
    std::memcpy(&head, At(id), sizeof(Head));
    return head;
  }
  void SetHead(Id id, const Head& head) { std::memcpy(At(id), &head, sizeof(Head)); }

  std::mutex mutex_;  // guards adding slabs and the free chunks
  // Room for every slab an id can name, made at once: a chunk is read while
  // another thread adds a slab.
  std::vector<std::unique_ptr<char[]>> slabs_ =
      std::vector<std::unique_ptr<char[]>>(size_t{1} << (32 - kSlabBits));
  size_t slabCount_ = 0;
  size_t used_ = kSlab;  // in the last slab
  std::array<std::vector<Id>, kClasses> free_;
};

}  // namespace tavolin
