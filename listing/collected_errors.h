// Errors met on helper threads, kept until the thread that may report them
// passes them on: a window shows a run's messages from the run's own thread
// only.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/run_context.h"

namespace tavolin {

class CollectedErrors final : public RunReporter {
 public:
  // In the texts of the reporter they are passed on to.
  explicit CollectedErrors(FileErrorTexts texts) : RunReporter(std::move(texts)) {}
  void ShowError(std::string_view caption, std::string_view text) override;
  // Passes every kept error on, in the order they were met, and forgets them.
  void ReportTo(RunReporter& reporter);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> errors_;
};

}  // namespace tavolin
