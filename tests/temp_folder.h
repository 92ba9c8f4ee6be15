// A fresh folder below the system's temporary folder for one test, removed
// with everything in it afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavolin {

class TempFolder {
 public:
  // The prefix names the folder ("tavolin-scan" gives tavolin-scan-XXXXXX),
  // so a folder left behind by a crashed test shows where it came from.
  explicit TempFolder(std::string_view prefix, const std::filesystem::path& parent =
                                                   std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
    slash_ = pattern + "/";
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Tests take permissions away to provoke errors; give them back first, or
  // the removal would stop at the first folder it may not enter.
  ~TempFolder() {
    std::error_code ignored;
    ::chmod(path_.c_str(), 0700);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  // The same folder as text ending with "/", the way folder settings hold it.
  const std::string& Slash() const { return slash_; }

 private:
  std::filesystem::path path_;
  std::string slash_;
};

}  // namespace tavolin
