// Carries out the settings page's command links: asks the user where a
// command needs an answer (folder picker, list editor, text prompt), applies
// the answer through the command rules and reports every change. One command
// at a time: a click that arrives while a command's dialog is open is dropped,
// not stacked behind it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/logic/settings/command_rules.h"

class QWidget;

namespace tavolin {

struct CAppSettings;
class CLanguageTable;
class UiServices;
struct UiFonts;

class CommandDispatcher : public QObject {
  Q_OBJECT

 public:
  // `changed` runs after every command that changed the project (its Saved
  // flag is already cleared): it refreshes the title and the page values.
  // Dialogs open over `dialog_parent`.
  CommandDispatcher(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
                    const UiFonts& fonts, QWidget* dialog_parent, std::function<void()> changed);

  bool Busy() const { return busy_; }

 public slots:
  // Runs the command link `name` ("subfolder", "wfile", ...).
  void RunCommandLink(const QString& name);

 private:
  void PickFolder(const std::string& title, const std::string& start);
  void EditList(bool includes);
  void AskText(const std::string& name, int label, const std::string& value);
  void ChooseValue(const std::string& name, const std::vector<Choice>& choices, int current);

  CAppSettings& settings_;
  const CLanguageTable& lang_;
  UiServices& services_;
  const UiFonts& fonts_;
  QWidget* dialogParent_;
  std::function<void()> changed_;
  bool busy_ = false;
};

}  // namespace tavolin
