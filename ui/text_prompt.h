// The text prompt: one line of text under a label, with OK and Cancel.
//
// Object names: "CTextEdit" the dialog, "c1015" the label, "c1005" the entry
// field, "ok" and "cancel" the buttons.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace tavolin {

class CLanguageTable;
struct UiFonts;

class CTextEdit : public QDialog {
  Q_OBJECT

 public:
  // Decides on a confirmed text; false keeps the prompt open (the check has
  // told the user why).
  using Check = std::function<bool(const std::string& typed)>;

  CTextEdit(const CLanguageTable& lang, const UiFonts& fonts, QWidget* parent = nullptr);

  void SetLabelText(const std::string& label);
  void SetValueText(const std::string& value);
  void SetCheck(Check check) { check_ = std::move(check); }

  // After OK: exactly what the entry field held, untrimmed, maybe empty.
  const std::string& ValueText() const { return value_; }

  void accept() override;

 private:
  QLabel* label_ = nullptr;
  QLineEdit* entry_ = nullptr;
  std::string value_;
  Check check_;
};

}  // namespace tavolin
