#include "listing/ordered_pieces.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tavolin {
namespace {

// The cancel flag is set without a notification: waits look at it this often.
constexpr std::chrono::milliseconds kCancelPoll{20};

class PieceSlots {
 public:
  PieceSlots(size_t count, size_t window, const std::atomic<bool>& cancel)
      : count_(count), window_(window), cancel_(cancel), slots_(window), ready_(window, false) {}

  // The next piece to make; false when there is none or the run stopped.
  bool Claim(size_t& piece) {
    std::unique_lock lock(mutex_);
    while (!Stopped() && next_ < count_ && next_ >= used_ + window_) {
      changed_.wait_for(lock, kCancelPoll);
    }
    if (Stopped() || next_ >= count_) return false;
    piece = next_++;
    return true;
  }

  // Hands the made piece over; `text` gets an empty string back.
  void Deliver(size_t piece, std::string& text) {
    {
      std::lock_guard lock(mutex_);
      slots_[piece % window_].swap(text);
      ready_[piece % window_] = true;
    }
    changed_.notify_all();
    text.clear();
  }

  // Waits for piece `piece` (the next in order); false when the run stopped.
  bool Take(size_t piece, std::string& text) {
    {
      std::unique_lock lock(mutex_);
      while (!Stopped() && !ready_[piece % window_]) changed_.wait_for(lock, kCancelPoll);
      if (Stopped()) return false;
      text.swap(slots_[piece % window_]);
      ready_[piece % window_] = false;
      used_ = piece + 1;
    }
    changed_.notify_all();
    return true;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
  }

 private:
  bool Stopped() const { return stop_ || cancel_.load(std::memory_order_relaxed); }

  const size_t count_;
  const size_t window_;
  const std::atomic<bool>& cancel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> slots_;
  std::vector<bool> ready_;
  size_t next_ = 0;  // the next piece to claim
  size_t used_ = 0;  // pieces taken by the user so far
  bool stop_ = false;
};

}  // namespace

bool UsePiecesInOrder(size_t count, size_t workers, const std::atomic<bool>& cancel,
                      const MakePiece& make, const UsePiece& use) {
  if (workers == 0) workers = 1;
  PieceSlots slots(count, 2 * workers + 1, cancel);
  bool complete = true;
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (size_t worker = 0; worker < workers; ++worker) {
      threads.emplace_back([&slots, &make, worker] {
        std::string text;
        size_t piece = 0;
        while (slots.Claim(piece)) {
          make(worker, piece, text);
          slots.Deliver(piece, text);
        }
      });
    }
    std::string text;
    for (size_t piece = 0; piece < count; ++piece) {
      if (!slots.Take(piece, text) || !use(text)) {
        complete = false;
        break;
      }
    }
    slots.Stop();
  }  // the workers are joined here
  return complete;
}

}  // namespace tavolin
