// The progress counters of a run on one updating terminal line.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tavolin {

struct CProject;
struct RunCounters;

// Redraws the line every 200 ms on its own thread until destroyed, then clears it.
class TerminalProgress {
 public:
  TerminalProgress(const RunCounters& counters, const CProject& project, std::FILE* terminal);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

 private:
  void Loop();
  void Draw();

  const RunCounters& counters_;
  const CProject& project_;
  std::FILE* terminal_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tavolin
