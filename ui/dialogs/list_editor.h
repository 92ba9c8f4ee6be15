// The list editor: the include or the exclude list of the project, edited in
// a sorted working copy that reaches the project only on OK or Clear list.
//
// Object names: "CIncludesExcludes" the dialog, "c1015" heading, "c1019"
// hint, "c1005" entry field, "c1007" Add, "c1003" the list, "c1009" Replace,
// "c1012" Remove, "c1016" Clear list, "ok", "cancel".
#pragma once

#include <QDialog>

#include "ui/logic/settings/list_draft.h"

class QLineEdit;
class QListWidget;

namespace tavolin {

struct CProject;
class CLanguageTable;
class UiServices;
struct UiFonts;

class CIncludesExcludes : public QDialog {
  Q_OBJECT

 public:
  CIncludesExcludes(CProject& project, bool includesMode, const CLanguageTable& lang,
                    UiServices& services, const UiFonts& fonts, QWidget* parent = nullptr);

  void accept() override;

 private:
  void OnAdd();
  void OnReplace();
  void OnRemove();
  void OnClearList();
  void OnSelChange();

  // False after telling the user which characters the list refuses.
  bool CheckCharacters(const std::string& text);
  std::optional<size_t> SelectedIndex() const;
  void ShowDraft();

  CProject& project_;
  const CLanguageTable& lang_;
  UiServices& services_;
  ListDraft draft_;
  QLineEdit* entry_ = nullptr;
  QListWidget* list_ = nullptr;
};

}  // namespace tavolin
