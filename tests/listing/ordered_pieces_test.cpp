#include "listing/ordered_pieces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavolin {
namespace {

// Pieces made at uneven speeds still arrive in order.
TEST(OrderedPieces, UsedInOrderWhateverTheWorkers) {
  for (const size_t workers : {1u, 2u, 3u}) {
    std::atomic<bool> cancel{false};
    std::string joined;
    const bool complete = UsePiecesInOrder(
        200, workers, cancel,
        [](size_t, size_t piece, std::string& out) {
          if (piece % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
          out = std::to_string(piece) + ",";
        },
        [&joined](const std::string& piece) {
          joined += piece;
          return true;
        });
    std::string expected;
    for (size_t piece = 0; piece < 200; ++piece) expected += std::to_string(piece) + ",";
    EXPECT_TRUE(complete);
    EXPECT_EQ(joined, expected) << workers << " workers";
  }
}

// A cancel or a failed use ends the run without waiting for the rest, and
// only a prefix of the pieces is used.
TEST(OrderedPieces, CancelAndFailedUseStopEarly) {
  for (const bool byCancel : {true, false}) {
    std::atomic<bool> cancel{false};
    std::atomic<size_t> made{0};
    std::vector<size_t> used;
    const bool complete = UsePiecesInOrder(
        100000, 2, cancel,
        [&](size_t, size_t piece, std::string& out) {
          ++made;
          if (byCancel && piece == 50) cancel = true;
          out = std::to_string(piece);
        },
        [&](const std::string& piece) {
          used.push_back(std::stoul(piece));
          return byCancel || used.size() < 30;
        });
    EXPECT_FALSE(complete);
    EXPECT_LT(made.load(), 100u);  // only a few pieces ahead of the last one used
    for (size_t i = 0; i < used.size(); ++i) ASSERT_EQ(used[i], i);
    EXPECT_LE(used.size(), byCancel ? 51u : 30u);
  }
}

}  // namespace
}  // namespace tavolin
