/*
 * Edits a ListDraft through a text field and a list widget. Add, Replace and Remove change the
 * draft and then refill the widget from it, so row n of the widget is entry n of the draft;
 * SelectedIndex relies on that. Typed text passes CheckCharacters before it reaches the draft. OK
 * stores the draft into the project and Cancel drops it, while the clear button goes past the
 * draft and empties the project's list directly.
 */
#include "ui/dialogs/list_editor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "base/language_table.h"
#include "base/text.h"
#include "project/project.h"
#include "ui/qt_text.h"
#include "ui/ui_fonts.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

constexpr int kWildcardEntry = 733;

QPushButton* MakeButton(QWidget* parent, const char* name, const std::string& text,
                        const QFont& font) {
  auto* button = new QPushButton(ToQt(text), parent);
  button->setObjectName(name);
  button->setFont(font);
  // Enter presses the button that has the focus.
  button->setAutoDefault(true);
  return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text, const QFont& font) {
  auto* label = new QLabel(ToQt(text), parent);
  label->setObjectName(name);
  label->setFont(font);
  // Plain text keeps a "<" in a language text from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// The project, the language table and the services are kept by reference and must outlive the
// dialog; the fonts are needed only during construction. The mode picks the texts here and is
// afterwards asked from the draft.
CIncludesExcludes::CIncludesExcludes(CProject& project, bool includesMode,
                                     const CLanguageTable& lang, UiServices& services,
                                     const UiFonts& fonts, QWidget* parent)
    : QDialog(parent),
      project_(project),
      lang_(lang),
      services_(services),
      draft_(project, includesMode) {
  setObjectName("CIncludesExcludes");
  setWindowTitle(ToQt(lang.Text(114)));

  auto* heading = MakeLabel(this, "c1015", lang.Text(includesMode ? 100 : 101), fonts.TitleFont);
  auto* hint = MakeLabel(this, "c1019", lang.Text(includesMode ? 109 : 110), fonts.SmallFont);

  entry_ = new QLineEdit(this);
  entry_->setObjectName("c1005");
  entry_->setFont(fonts.TextFont);

  list_ = new QListWidget(this);
  list_->setObjectName("c1003");
  list_->setFont(fonts.TextFont);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(477, 195);
  // The heading names both the field and the list; the hint describes them.
  heading->setBuddy(entry_);
  list_->setAccessibleName(heading->text());
  list_->setAccessibleDescription(hint->text());
  entry_->setAccessibleDescription(hint->text());
  setMinimumWidth(700);

  auto* add = MakeButton(this, "c1007", lang.Text(104), fonts.TextFont);
  // Enter in the entry field adds what was typed.
  add->setDefault(true);
  auto* replace = MakeButton(this, "c1009", lang.Text(105), fonts.TextFont);
  auto* remove = MakeButton(this, "c1012", lang.Text(106), fonts.TextFont);
  auto* clear = MakeButton(this, "c1016", lang.Text(includesMode ? 107 : 108), fonts.TextFont);
  auto* ok = MakeButton(this, "ok", lang.Text(102), fonts.TextFont);
  auto* cancel = MakeButton(this, "cancel", lang.Text(103), fonts.TextFont);

  auto* layout = new QGridLayout(this);
  layout->addWidget(heading, 0, 0, 1, 2);
  layout->addWidget(hint, 1, 0, 1, 2);
  layout->addWidget(entry_, 2, 0);
  layout->addWidget(add, 2, 1);
  // The list spans rows 3 to 6 beside the buttons. Row 5 is empty and takes the spare height,
  // which keeps Replace and Remove at the top and the clear button level with the list's lower
  // edge.
  layout->addWidget(list_, 3, 0, 4, 1);
  layout->addWidget(replace, 3, 1);
  layout->addWidget(remove, 4, 1);
  layout->setRowStretch(5, 1);
  layout->addWidget(clear, 6, 1, Qt::AlignBottom);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 7, 0, 1, 2);
  layout->setColumnStretch(0, 1);

  connect(add, &QPushButton::clicked, this, &CIncludesExcludes::OnAdd);
  connect(replace, &QPushButton::clicked, this, &CIncludesExcludes::OnReplace);
  connect(remove, &QPushButton::clicked, this, &CIncludesExcludes::OnRemove);
  connect(clear, &QPushButton::clicked, this, &CIncludesExcludes::OnClearList);
  connect(ok, &QPushButton::clicked, this, &CIncludesExcludes::accept);
  connect(cancel, &QPushButton::clicked, this, &CIncludesExcludes::reject);
  connect(list_, &QListWidget::itemSelectionChanged, this, &CIncludesExcludes::OnSelChange);

  ShowDraft();
  entry_->setFocus();
}

// The draft is stored first, so whoever reacts to the accepted dialog already finds the new list
// in the project.
void CIncludesExcludes::accept() {
  draft_.StoreInto(project_);
  QDialog::accept();
}

void CIncludesExcludes::OnAdd() {
  const std::string text = FromQt(entry_->text());
  // Refused text stays in the field for correction. Text that passes is cleared even when Add
  // reports no change, in which case the list is not refilled.
  if (!CheckCharacters(text)) return;
  entry_->clear();
  if (draft_.Add(text)) ShowDraft();
}

void CIncludesExcludes::OnReplace() {
  // Without a selected row nothing happens and the typed text stays.
  const auto selected = SelectedIndex();
  if (!selected) return;
  const std::string text = FromQt(entry_->text());
  if (!CheckCharacters(text)) return;
  entry_->clear();
  if (draft_.Replace(*selected, text)) ShowDraft();
}

void CIncludesExcludes::OnRemove() {
  const auto selected = SelectedIndex();
  if (!selected) return;
  draft_.Remove(*selected);
  // Refilling drops the selection, so pressing Remove again does nothing until the user selects
  // another row.
  ShowDraft();
  entry_->clear();
}

void CIncludesExcludes::OnClearList() {
  // This empties the list in the project and closes at once. It must call QDialog::accept() and
  // not this class's accept(), which would store the draft and bring the old entries back. Edits
  // made in the draft before are dropped.
  ListDraft::ClearList(project_, draft_.includes());
  QDialog::accept();
}

void CIncludesExcludes::OnSelChange() {
  // The signal also comes when a selection is removed; the field then keeps its text.
  const auto selected = SelectedIndex();
  if (!selected) return;
  const std::string& text = draft_.Entries()[*selected];
  if (!text.empty()) entry_->setText(ToQt(Trim(text)));
}

bool CIncludesExcludes::CheckCharacters(const std::string& text) {
  // The wildcard test comes first, so a pattern gets its own explanation rather than the general
  // list of refused characters. A meaning that is present but empty still counts as a wildcard,
  // with .jpg as the sample in the message.
  if (const auto meaning = WildcardMeaning(text)) {
    // Entries are parts of names, not patterns: say what to type instead.
    std::string message = lang_.Text(kWildcardEntry);
    ReplaceAll(message, "%s", meaning->empty() ? ".jpg" : *meaning);
    services_.ShowInformation(lang_.Text(114), message);
    return false;
  }
  if (!HasRefusedListCharacter(text, draft_.includes())) return true;
  services_.ShowInformation(
      lang_.Text(111),
      lang_.Text(112) + " " + std::string(RefusedListCharacters(draft_.includes())));
  return false;
}

std::optional<size_t> CIncludesExcludes::SelectedIndex() const {
  const int row = list_->currentRow();
  // Qt keeps the current row apart from the selection: a row can be current without being
  // selected. Both are tested, so Replace and Remove never act on a row the user did not mark.
  if (row < 0 || list_->selectedItems().isEmpty()) return std::nullopt;
  return static_cast<size_t>(row);
}

void CIncludesExcludes::ShowDraft() {
  // Filling the list is no selection by the user.
  const QSignalBlocker blocker(list_);
  // The list is rebuilt whole because the draft is sorted and a new entry can land at any row. The
  // blocker silences the widget's own signals, so OnSelChange does not overwrite the field; the
  // model is a separate object and still updates the view.
  list_->clear();
  for (const std::string& entry : draft_.Entries()) list_->addItem(ToQt(entry));
}

}  // namespace tavolin
