/*
 * A worker thread formats the run's live counters into one terminal line, and the destructor stops
 * it through a flag, a mutex and a condition variable before erasing that line.
 */
#include "app/terminal_progress.h"

#include <chrono>
#include <string>

#include "listing/format.h"
#include "listing/work.h"

namespace tavolin {

TerminalProgress::TerminalProgress(const RunCounters& counters, const CProject& project,
                                   std::FILE* terminal)
    : counters_(counters), project_(project), terminal_(terminal), thread_([this] { Loop(); }) {}

TerminalProgress::~TerminalProgress() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // Joining before the final erase keeps a late Draw from writing the line again.
  thread_.join();
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
}

void TerminalProgress::Loop() {
  std::unique_lock lock(mutex_);
  // The wait comes first, so an object destroyed within 200 ms draws nothing.
  while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) {
    Draw();
  }
}

void TerminalProgress::Draw() {
  const std::string line =
      "\rFolders found " + FormatThousands(counters_.FoldersFound.load(), project_) +
      ", listed " + FormatThousands(counters_.FoldersListed.load(), project_) +
      "   Files found " + FormatThousands(counters_.FilesFound.load(), project_) + ", listed " +
      FormatThousands(counters_.FilesListed.load(), project_) + "\033[K";
  std::fputs(line.c_str(), terminal_);
  std::fflush(terminal_);
}

}  // namespace tavolin
