// Text made in pieces on several threads and used in order on the calling
// thread: the pieces of one long page are formatted side by side while the
// finished ones are written.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace tavolin {

// Piece `piece` made by worker `worker` (0 .. workers - 1) into `out`, which
// arrives empty. A worker makes one piece at a time.
using MakePiece = std::function<void(size_t worker, size_t piece, std::string& out)>;
// Takes the pieces in order; false stops the run of pieces.
using UsePiece = std::function<bool(const std::string& piece)>;

// Makes pieces 0 .. count - 1 on `workers` threads and hands them to `use` in
// order. Only a few pieces are made ahead of the one in use, so memory stays
// bounded whatever the count. Returns once every worker has stopped; stops
// early, leaving the remaining pieces unused, when `cancel` is set or `use`
// returns false. False when not every piece was used.
bool UsePiecesInOrder(size_t count, size_t workers, const std::atomic<bool>& cancel,
                      const MakePiece& make, const UsePiece& use);

}  // namespace tavolin
