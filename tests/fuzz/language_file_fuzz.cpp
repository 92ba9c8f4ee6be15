// Loads arbitrary bytes as a language file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/language_table.h"
#include "base/text.h"

namespace {

// One file per fuzzing process, removed when it ends.
class ScratchFile {
 public:
  // The process id keeps fuzzing processes that run side by side from writing to the same file.
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() /
               ("tavolin-language-fuzz-" + std::to_string(::getpid()) + ".lang"))
                  .string()) {}
  ~ScratchFile() {
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile file;
  // The unnamed stream is closed at the end of the statement, so the loader sees all the bytes.
  std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  tavolin::CLanguageTable table;
  // No content may make loading fail, and the trap turns a failure into a crash the fuzzer
  // reports.
  if (!tavolin::LoadLanguageFile(file.path(), table)) __builtin_trap();
  for (int n = 0; n < tavolin::CLanguageTable::kSize; ++n) {
    if (!tavolin::IsValidUtf8(table.Text(n))) __builtin_trap();
  }
  return 0;
}
