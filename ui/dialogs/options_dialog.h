// The Options dialog: the language of the user interface and the update
// check at start. Each change is written to config.ini as it is made.
//
// Object names: "c1019" language label, "c1021" language box, "c1017"
// update check box, "c1" the close button.
#pragma once

#include <QDialog>

class QComboBox;

namespace tavolin {

struct CAppSettings;
class CLanguageTable;
class UiServices;
struct UiFonts;

class COptionsDialog : public QDialog {
  Q_OBJECT

 public:
  COptionsDialog(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
                 const UiFonts& fonts, QWidget* parent = nullptr);

 private:
  void OnAutoUpdateClicked(bool checked);
  void OnLanguageChosen(int index);

  CAppSettings& settings_;
  const CLanguageTable& lang_;
  UiServices& services_;
  QComboBox* languages_ = nullptr;
};

}  // namespace tavolin
