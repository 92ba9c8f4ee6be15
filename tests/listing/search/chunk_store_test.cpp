// Chains of chunks: what is appended reads back in order, across chunks,
// after links and with freed chunks reused; chains grow on two threads.
#include "listing/search/chunk_store.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tavolin {
namespace {

std::string Read(const ChunkStore& store, const ChunkStore::Chain& chain) {
  std::string out;
  for (ChunkStore::Id id = chain.head; id != ChunkStore::kNone; id = store.Next(id)) {
    out += store.Piece(id);
  }
  return out;
}

// Used counts in the bytes written to the span Room gave, so the two calls go in pairs. A failed
// ASSERT_GE leaves just this helper, not the calling test.
void Put(ChunkStore& store, ChunkStore::Chain& chain, std::string_view text, size_t wanted = 0) {
  const std::span<char> room = store.Room(chain, text.size(), wanted);
  ASSERT_GE(room.size(), text.size());
  std::copy(text.begin(), text.end(), room.data());
  store.Used(chain, text.size());
}

TEST(ChunkStore, ChainsReadBackInOrderAcrossChunksAndLinks) {
  ChunkStore store;
  ChunkStore::Chain a, b;
  std::string expectA, expectB;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    // The wish of 0 to 6 bytes can be below the piece's length: i = 7 wishes for 0 with the two
    // bytes "7,", and the room must still fit.
    Put(store, i % 3 == 0 ? a : b, piece, i % 7);
    (i % 3 == 0 ? expectA : expectB) += piece;
  }
  EXPECT_EQ(Read(store, a), expectA);
  EXPECT_EQ(a.size, expectA.size());
  // The last piece in b is "2999,", so this cuts inside a piece and leaves "299".
  store.DropLast(b, 2);
  expectB.resize(expectB.size() - 2);
  // Link leaves b empty and its bytes in a, so freeing a later covers both.
  store.Link(a, b);
  EXPECT_EQ(Read(store, a), expectA + expectB);
  EXPECT_EQ(b.size, 0u);
  EXPECT_EQ(b.head, ChunkStore::kNone);

  ChunkStore::Chain zeros = store.Zeros(100);
  EXPECT_EQ(Read(store, zeros), std::string(100, '\0'));
  // Freed chunks serve new chains; what those hold is their own.
  store.Free(a);
  ChunkStore::Chain c;
  Put(store, c, "fresh");
  EXPECT_EQ(Read(store, c), "fresh");
  EXPECT_EQ(Read(store, zeros), std::string(100, '\0'));
}

TEST(ChunkStore, ChainsGrowOnTwoThreads) {
  ChunkStore store;
  ChunkStore::Chain chains[2];
  const auto grow = [&store](ChunkStore::Chain& chain, char letter) {
    for (int i = 0; i < 20000; ++i) {
      // The wish grows with the chain, from 3 bytes to 7502 in the last round.
      const std::span<char> room = store.Room(chain, 3, 3 + chain.size / 8);
      std::fill_n(room.data(), 3, letter);
      store.Used(chain, 3);
      if (i % 1000 == 999) {
        ChunkStore::Chain spare = store.Zeros(64);
        store.Free(spare);
      }
    }
  };
  {
    // The jthread joins at the end of this block, so both chains are complete before they are
    // read. Without std::ref the thread would get a copy of the chain.
    std::jthread other(grow, std::ref(chains[1]), 'b');
    grow(chains[0], 'a');
  }
  EXPECT_EQ(Read(store, chains[0]), std::string(60000, 'a'));
  EXPECT_EQ(Read(store, chains[1]), std::string(60000, 'b'));
}

}  // namespace
}  // namespace tavolin
