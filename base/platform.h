// What start-up needs from the operating system and, once it exists, from the
// window: the program's own path, the user's documents folder and a way to
// tell the user about a failure.
#pragma once

#include <string>
#include <string_view>

#include "base/update_check.h"

namespace tavolin {

class Platform {
 public:
  virtual ~Platform() = default;
  // Full path of the running program file.
  virtual std::string ProgramPath() const = 0;
  // The user's documents folder; may be empty.
  virtual std::string DocumentsFolder() const = 0;
  // A message box, or standard error while there is no window.
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // nullptr while there is no window.
  virtual UpdatePrompt* Prompt() = 0;
};

}  // namespace tavolin
