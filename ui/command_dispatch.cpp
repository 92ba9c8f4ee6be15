#include "ui/command_dispatch.h"

#include <QScopedValueRollback>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "ui/help_opener.h"
#include "ui/list_editor.h"
#include "ui/logic/command_rules.h"
#include "ui/qt_text.h"
#include "ui/text_prompt.h"
#include "ui/ui_services.h"

namespace tavolin {

CommandDispatcher::CommandDispatcher(CAppSettings& settings, const CLanguageTable& lang,
                                     UiServices& services, const UiFonts& fonts,
                                     QWidget* dialog_parent, std::function<void()> changed)
    : settings_(settings),
      lang_(lang),
      services_(services),
      fonts_(fonts),
      dialog_parent_(dialog_parent),
      changed_(std::move(changed)) {}

void CommandDispatcher::RunCommandLink(const QString& name) {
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
      PickFolder(lang_.Text(step.entry), step.text);
      break;
    case Kind::kEditList:
      EditList(step.includes);
      break;
    case Kind::kAskText:
      AskText(command, step.entry, step.text);
      break;
    case Kind::kNothing:
      // The page hands over known commands only.
      break;
  }
}

void CommandDispatcher::PickFolder(const std::string& title, const std::string& start) {
  const auto folder = services_.ChooseFolder(title, start);
  if (folder && ApplyPickedFolder(*folder, settings_)) changed_();
}

void CommandDispatcher::EditList(bool includes) {
  CIncludesExcludes editor(settings_.Project, includes, lang_, services_, fonts_, dialog_parent_);
  if (editor.exec() != QDialog::Accepted) return;
  ApplyEditedList(settings_.Project);
  changed_();
}

void CommandDispatcher::AskText(const std::string& name, int label, const std::string& value) {
  CTextEdit prompt(lang_, fonts_, dialog_parent_);
  prompt.SetLabelText(lang_.Text(label));
  prompt.SetValueText(value);
  // A refused value keeps the prompt open, so the user can mend what was typed.
  prompt.SetCheck([this, &name](const std::string& typed) {
    const auto refusal = CheckTextAnswer(name, typed, lang_);
    if (refusal) services_.ShowInformation(refusal->caption, refusal->message);
    return !refusal;
  });
  if (prompt.exec() != QDialog::Accepted) return;
  const TextAnswer answer = ApplyTextAnswer(name, prompt.ValueText(), settings_.Project, lang_);
  if (!answer.stored) {
    services_.ShowInformation(answer.refusal.caption, answer.refusal.message);
    return;
  }
  changed_();
}

}  // namespace tavolin
