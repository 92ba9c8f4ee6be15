/*
 * Shows the language choice and the update check box, preset from the settings, and stores a
 * change as soon as the user makes it. The close button therefore has nothing to save. The check
 * box updates the settings in memory and the stored value together, while a language choice is
 * stored only after its file was found installed.
 */
#include "ui/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "ui/logic/window/window_placement.h"
#include "ui/qt_text.h"
#include "ui/ui_fonts.h"
#include "ui/ui_services.h"

namespace tavolin {

COptionsDialog::COptionsDialog(CAppSettings& settings, const CLanguageTable& lang,
                               UiServices& services, const UiFonts& fonts, QWidget* parent)
    : QDialog(parent), settings_(settings), lang_(lang), services_(services) {
  setObjectName("options_dialog");
  setWindowTitle(ToQt(std::string(kProductName) + " " + kProductVersionText + " " + lang.Text(2)));

  auto* label = new QLabel(ToQt(lang.Text(162)), this);
  label->setObjectName("c1019");
  label->setFont(fonts.TextFont);

  languages_ = new QComboBox(this);
  languages_->setObjectName("c1021");
  languages_->setFont(fonts.TextFont);
  languages_->addItems({"Deutsch", "English"});  // sorted, as the list shows them
  // The indexes follow the order of the items above: LanguageId 1 selects entry 0, every other
  // value entry 1.
  languages_->setCurrentIndex(settings.LanguageId == 1 ? 0 : 1);
  label->setBuddy(languages_);

  auto* auto_update = new QCheckBox(ToQt(lang.Text(161)), this);
  auto_update->setObjectName("c1017");
  auto_update->setFont(fonts.TextFont);
  auto_update->setChecked(settings.AUTOUPDATE == 1);

  auto* close = new QPushButton(ToQt(lang.Text(154)), this);
  close->setObjectName("c1");
  close->setFont(fonts.TextFont);
  close->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(languages_);
  layout->addSpacing(8);
  layout->addWidget(auto_update);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The dialog keeps the size its contents ask for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Only a user's action writes: `clicked` and `activated` are not emitted
  // while the dialog fills and preselects its controls. `activated` also
  // comes for the item that was already selected.
  connect(auto_update, &QCheckBox::clicked, this, &COptionsDialog::OnAutoUpdateClicked);
  connect(languages_, &QComboBox::activated, this, &COptionsDialog::OnLanguageChosen);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void COptionsDialog::OnAutoUpdateClicked(bool checked) {
  // Memory and stored value must agree. Only 1 shows as checked when the dialog is built again.
  settings_.AUTOUPDATE = checked ? 1 : 0;
  StoreConfigValue(settings_, "AUTOUPDATE", checked ? "1" : "0");
}

void COptionsDialog::OnLanguageChosen(int index) {
  // The language file is derived from the item's text, not its index, so the item texts must stay
  // ones that LanguageFileForChoice knows.
  const std::string file_name = LanguageFileForChoice(FromQt(languages_->itemText(index)));
  if (!LanguageFileInstalled(settings_, file_name)) {
    // Writing it would end every later start at once with a missing language file.
    std::string text = lang_.Text(601);
    ReplaceAll(text, "%s", file_name);
    services_.ShowCritical(lang_.Text(164), text);
    // Nothing was stored, so the box goes back to the language in use. Setting the index from code
    // does not emit `activated`, so this handler is not entered again.
    languages_->setCurrentIndex(settings_.LanguageId == 1 ? 0 : 1);
    return;
  }
  StoreConfigValue(settings_, "LANGFILE", file_name);
  services_.ShowInformation(lang_.Text(164), lang_.Text(163));
}

}  // namespace tavolin
