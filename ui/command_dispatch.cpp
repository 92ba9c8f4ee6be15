/*
 * Turns the name of a command link into a step through RunCommand and carries that step out. A
 * step that is already complete just reports the change; the others go to a handler that asks the
 * user, hands the answer to the command rules and calls changed_ once something was stored. A
 * cancelled or refused answer leaves without that call. The handlers block in modal dialogs or a
 * menu, so busy_ stays set across their nested event loops.
 */
#include "ui/command_dispatch.h"

#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QScopedValueRollback>
#include <QWidget>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "ui/web/help_opener.h"
#include "ui/dialogs/list_editor.h"
#include "ui/logic/settings/command_rules.h"
#include "ui/qt_text.h"
#include "ui/dialogs/text_prompt.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

constexpr int kChooseColourEntry = 734;

}  // namespace

CommandDispatcher::CommandDispatcher(CAppSettings& settings, const CLanguageTable& lang,
                                     UiServices& services, const UiFonts& fonts,
                                     QWidget* dialog_parent, std::function<void()> changed)
    : settings_(settings),
      lang_(lang),
      services_(services),
      fonts_(fonts),
      dialogParent_(dialog_parent),
      changed_(std::move(changed)) {}

void CommandDispatcher::RunCommandLink(const QString& name) {
  // The handlers below run nested event loops, so another link click can arrive before this call
  // has returned. The rollback object clears busy_ on every way out, an exception included.
  if (busy_) return;
  const QScopedValueRollback<bool> busy(busy_, true);
  const std::string command = FromQt(name);
  const CommandStep step = RunCommand(command, settings_, lang_);
  using Kind = CommandStep::Kind;
  switch (step.kind) {
    case Kind::kChanged:
      changed_();
      break;
    case Kind::kOpenHelp:
      OpenHelp(step.entry, lang_, settings_.ProgramFolder, services_);
      break;
    case Kind::kPickFolder:
      // An empty start folder in the step means the picker opens in the home folder.
      PickFolder(lang_.Text(step.entry), step.text.empty() ? FromQt(QDir::homePath()) : step.text);
      break;
    case Kind::kEditList:
      EditList(step.includes);
      break;
    case Kind::kAskText:
      AskText(command, step.entry, step.text);
      break;
    case Kind::kChooseValue:
      ChooseValue(command, step.choices, step.current);
      break;
    case Kind::kNothing:
      // The page hands over known commands only.
      break;
  }
}

void CommandDispatcher::PickFolder(const std::string& title, const std::string& start) {
  const auto folder = services_.ChooseFolder(title, start);
  // A cancelled picker gives no folder, and a folder that ApplyPickedFolder does not take counts
  // as no change either.
  if (folder && ApplyPickedFolder(*folder, settings_)) changed_();
}

void CommandDispatcher::EditList(bool includes) {
  // OK and the clear button both end the editor as accepted, with the project's list already
  // written, so one path below serves both.
  CIncludesExcludes editor(settings_.Project, includes, lang_, services_, fonts_, dialogParent_);
  if (editor.exec() != QDialog::Accepted) return;
  ApplyEditedList(settings_.Project);
  changed_();
}

void CommandDispatcher::AskText(const std::string& name, int label, const std::string& value) {
  CTextEdit prompt(lang_, fonts_, dialogParent_);
  prompt.SetLabelText(lang_.Text(label));
  prompt.SetValueText(value);
  prompt.SetHint(HintOfCommand(name, lang_));
  if (ValueTypeOfCommand(name) == ValueType::kColour) {
    prompt.SetColourChooser(lang_.Text(kChooseColourEntry),
                            [this, label](const std::string& current) {
                              return services_.ChooseColour(lang_.Text(label), current);
                            });
  }
  // A refused value keeps the prompt open, so the user can mend what was typed.
  prompt.SetCheck([this, &name](const std::string& typed) {
    // The check holds `name` by reference. That is sound because exec() below blocks, so the
    // string in RunCommandLink outlives the prompt.
    const auto refusal = CheckTextAnswer(name, typed, lang_);
    if (refusal) services_.ShowInformation(refusal->caption, refusal->message);
    return !refusal;
  });
  if (prompt.exec() != QDialog::Accepted) return;
  // Storing can still refuse a value that passed the check. The prompt is closed by then, so the
  // user gets the message and the project counts as unchanged.
  const TextAnswer answer = ApplyTextAnswer(name, prompt.ValueText(), settings_.Project, lang_);
  if (!answer.stored) {
    services_.ShowInformation(answer.refusal.caption, answer.refusal.message);
    return;
  }
  changed_();
}

// A small menu of all values at the pointer, the current one checked; the
// keyboard starts on the current one. Choosing the current value again is
// still a confirmed choice, as a confirmed prompt is.
void CommandDispatcher::ChooseValue(const std::string& name, const std::vector<Choice>& choices,
                                    int current) {
  QMenu menu(dialogParent_);
  menu.setObjectName("choices");
  // The group and the actions belong to the menu on the stack; `chosen` below is therefore valid
  // only until this method returns.
  auto* group = new QActionGroup(&menu);
  group->setExclusive(true);
  QAction* checked = nullptr;
  for (size_t i = 0; i < choices.size(); ++i) {
    QAction* action = menu.addAction(ToQt(choices[i].text));
    action->setCheckable(true);
    // The action carries the code, because ApplyChoice works with the code and not with the text
    // shown.
    action->setData(ToQt(choices[i].code));
    group->addAction(action);
    // A `current` outside the list, such as -1, matches no entry: nothing is checked and the menu
    // opens without an active entry.
    if (static_cast<int>(i) == current) {
      action->setChecked(true);
      checked = action;
    }
  }
  if (checked) menu.setActiveAction(checked);
  QPoint at = QCursor::pos();
  // A command started from the keyboard may find the pointer outside the window; the menu then
  // opens at the window's centre. frameGeometry() is in screen coordinates only for a top-level
  // widget, so dialogParent_ has to be one for this test.
  if (dialogParent_ && !dialogParent_->frameGeometry().contains(at)) {
    at = dialogParent_->mapToGlobal(dialogParent_->rect().center());
  }
  // With `checked` given, Qt places the menu so that this entry lies at the point. Closing the
  // menu without a choice returns null.
  const QAction* chosen = menu.exec(at, checked);
  if (chosen == nullptr) return;
  if (ApplyChoice(name, FromQt(chosen->data().toString()), settings_.Project)) changed_();
}

}  // namespace tavolin
