// The desktop services of the running window: Qt message boxes, file
// dialogs and QDesktopServices.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/ui_services.h"

namespace tavolin {

class QtUiServices : public UiServices {
 public:
  // Dialogs are owned by `parent`; nullptr until the main window exists.
  explicit QtUiServices(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowInformation(std::string_view caption, std::string_view text) override;
  void ShowCritical(std::string_view caption, std::string_view text) override;
  Answer AskYesNoCancel(std::string_view caption, std::string_view text) override;
  Answer AskYesNo(std::string_view caption, std::string_view text,
                  Answer default_answer = Answer::kYes) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogRequest& request) override;
  std::optional<std::string> ChooseFolder(std::string_view caption,
                                          std::string_view start_folder) override;
  std::optional<std::string> ChooseColour(std::string_view caption,
                                          std::string_view current) override;
  bool OpenAddress(std::string_view address) override;
  bool OpenLocalFile(std::string_view path) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace tavolin
