// The text prompt: one line of text under a label, with OK and Cancel; below
// the field, where the setting has one, the hint the settings page shows for
// it, and for a colour a button that opens the colour chooser.
//
// Object names: "CTextEdit" the dialog, "c1015" the label, "c1005" the entry
// field, "c1019" the hint, "colour" the colour button, "ok" and "cancel".
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

class CLanguageTable;
struct UiFonts;

class CTextEdit : public QDialog {
  Q_OBJECT

 public:
  // Decides on a confirmed text; false keeps the prompt open (the check has
  // told the user why).
  using Check = std::function<bool(const std::string& typed)>;
  // Asks for a colour, starting from the text in the field.
  using ColourChooser = std::function<std::optional<std::string>(const std::string& current)>;

  CTextEdit(const CLanguageTable& lang, const UiFonts& fonts, QWidget* parent = nullptr);

  void SetLabelText(const std::string& label);
  void SetValueText(const std::string& value);
  void SetCheck(Check check) { check_ = std::move(check); }
  // Shows `hint` (plain text, wrapped) under the field; empty hides it.
  void SetHint(const std::string& hint);
  // Shows the colour button; what it brings back replaces the field's text.
  void SetColourChooser(const std::string& button_text, ColourChooser choose);

  // After OK: exactly what the entry field held, untrimmed, maybe empty.
  const std::string& ValueText() const { return value_; }

  void accept() override;

 private:
  QLabel* label_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* colour_ = nullptr;
  std::string value_;
  Check check_;
  ColourChooser chooseColour_;
};

}  // namespace tavolin
