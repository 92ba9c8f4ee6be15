#include "listing/run_context.h"

namespace tavolin {
namespace {

// The path for the first "%s", the reason for the next one after it.
std::string FillIn(std::string text, std::string_view path, std::string_view reason) {
  size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, path);
  at = text.find("%s", at + path.size());
  if (at != std::string::npos) text.replace(at, 2, reason);
  return text;
}

}  // namespace

void RunReporter::FileNotOpened(std::string_view path, std::string_view reason) {
  ShowError(fileErrors_.Caption, FillIn(fileErrors_.CannotOpen, path, reason));
}

void RunReporter::FileNotWritten(std::string_view path, std::string_view reason) {
  ShowError(fileErrors_.Caption, FillIn(fileErrors_.CannotWrite, path, reason));
}

}  // namespace tavolin
