/*
 * Errors pile up under a mutex from whichever thread meets them, and are handed on later in one
 * go.
 */
#include "listing/collected_errors.h"

namespace tavolin {

void CollectedErrors::ShowError(std::string_view caption, std::string_view text) {
  const std::lock_guard lock(mutex_);
  errors_.emplace_back(std::string(caption), std::string(text));
}

void CollectedErrors::ReportTo(RunReporter& reporter) {
  std::vector<std::pair<std::string, std::string>> errors;
  {
    const std::lock_guard lock(mutex_);
    // Leaves errors_ empty and lets the reporter run unlocked.
    errors.swap(errors_);
  }
  for (const auto& [caption, text] : errors) reporter.ShowError(caption, text);
}

}  // namespace tavolin
