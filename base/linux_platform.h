// The platform services of start-up on Linux, for a run without a window.
#pragma once

#include <string>
#include <string_view>

#include "base/platform.h"

namespace tavolin {

class LinuxPlatform : public Platform {
 public:
  // /proc/self/exe; empty when it cannot be read.
  std::string ProgramPath() const override;
  // XDG_DOCUMENTS_DIR from user-dirs.dirs, else $HOME/Documents; empty without HOME.
  std::string DocumentsFolder() const override;
  // Writes "caption: text" and a line end to standard error.
  void ShowError(std::string_view caption, std::string_view text) override;
  UpdatePrompt* Prompt() override { return nullptr; }
};

// The documents folder named by the text of a user-dirs.dirs file: the value of
// XDG_DOCUMENTS_DIR, with a leading $HOME or ${HOME} replaced by `home`. Only
// absolute paths and paths below $HOME count; empty text when there is none.
std::string DocumentsFolderFromUserDirs(std::string_view user_dirs, std::string_view home);

}  // namespace tavolin
