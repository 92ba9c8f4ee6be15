// What the window asks of the desktop: message boxes, file and folder dialogs,
// and handing an address or a file to its default program. The window talks
// only to this interface, so tests answer the dialogs and record what would
// have been opened. Includes no Qt header: the Qt-free window logic uses it too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavolin {

enum class Answer { kYes, kNo, kCancel };

struct FileDialogRequest {
  std::string caption;         // empty: the dialog's own title
  std::string filter;          // language-file form: "Text (*.a;*.b)|*.a;*.b|All (*.*)|*.*||"
  std::string folder;          // start folder
  std::string file_name;       // initial name, may be empty
  std::string default_suffix;  // without dot, e.g. "kelo"; added when the name has none
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual void ShowInformation(std::string_view caption, std::string_view text) = 0;
  virtual void ShowCritical(std::string_view caption, std::string_view text) = 0;
  // Yes, No or Cancel; closing the box answers Cancel.
  virtual Answer AskYesNoCancel(std::string_view caption, std::string_view text) = 0;
  // Yes or No; closing the box answers No. `default_answer` is the button
  // that Enter presses.
  virtual Answer AskYesNo(std::string_view caption, std::string_view text,
                          Answer default_answer = Answer::kYes) = 0;

  // The chosen full path, nothing when cancelled. Saving asks before it
  // replaces an existing file.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) = 0;
  // The chosen folder ending with "/", nothing when cancelled. Never trimmed:
  // a Linux folder name may begin or end with a blank.
  virtual std::optional<std::string> ChooseFolder(std::string_view caption,
                                                  std::string_view start_folder) = 0;

  // A colour chooser opened on `current` (a colour as a style sheet writes
  // it; an unknown text opens on white). The chosen colour as #RRGGBB,
  // nothing when cancelled.
  virtual std::optional<std::string> ChooseColour(std::string_view caption,
                                                  std::string_view current) = 0;

  // Hands a web address to the default browser; only http and https
  // addresses are opened, anything else is refused (false).
  virtual bool OpenAddress(std::string_view address) = 0;
  // Opens a local file with its default program.
  virtual bool OpenLocalFile(std::string_view path) = 0;
};

}  // namespace tavolin
