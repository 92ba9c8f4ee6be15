/*
 * Asks for one line of text and hands it back only once it has been confirmed. The setters fill
 * the label, hint, colour button and starting value; OK leads to accept(), which passes the
 * field's text to the optional check and stores it in value_ only when the check agrees. On Cancel
 * value_ keeps what SetValueText put there, so the dialog's result, not the text, tells whether
 * the user confirmed.
 */
#include "ui/dialogs/text_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/language_table.h"
#include "ui/qt_text.h"
#include "ui/ui_fonts.h"

namespace tavolin {

CTextEdit::CTextEdit(const CLanguageTable& lang, const UiFonts& fonts, QWidget* parent)
    : QDialog(parent) {
  setObjectName("CTextEdit");
  setWindowTitle(ToQt(lang.Text(115)));

  label_ = new QLabel(this);
  label_->setObjectName("c1015");
  label_->setFont(fonts.TitleFont);
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);

  entry_ = new QLineEdit(this);
  entry_->setObjectName("c1005");
  entry_->setFont(fonts.TextFont);
  entry_->setMinimumWidth(480);
  label_->setBuddy(entry_);

  hint_ = new QLabel(this);
  hint_->setObjectName("c1019");
  hint_->setFont(fonts.SmallFont);
  hint_->setWordWrap(true);
  hint_->setTextFormat(Qt::PlainText);
  hint_->hide();

  colour_ = new QPushButton(this);
  colour_->setObjectName("colour");
  colour_->setFont(fonts.TextFont);
  colour_->hide();

  auto* ok = new QPushButton(ToQt(lang.Text(116)), this);
  ok->setObjectName("ok");
  ok->setFont(fonts.TextFont);
  ok->setDefault(true);
  auto* cancel = new QPushButton(ToQt(lang.Text(117)), this);
  cancel->setObjectName("cancel");
  cancel->setFont(fonts.TextFont);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* field = new QHBoxLayout;
  field->addWidget(entry_, 1);
  field->addWidget(colour_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addLayout(field);
  layout->addWidget(hint_);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Ties the dialog to its size hint, so it grows or shrinks by itself when the hint or the colour
  // button is shown or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok, &QPushButton::clicked, this, &CTextEdit::accept);
  connect(cancel, &QPushButton::clicked, this, &CTextEdit::reject);
  // The chooser starts from the unconfirmed text in the field. When it returns nothing the field
  // stays as it is, and value_ does not change before OK.
  connect(colour_, &QPushButton::clicked, this, [this] {
    if (!chooseColour_) return;
    if (const auto chosen = chooseColour_(FromQt(entry_->text()))) {
      entry_->setText(ToQt(*chosen));
    }
    entry_->setFocus();
  });
  // Every button takes Enter while it has the focus; in the field Enter is OK.
  for (QPushButton* button : {ok, cancel, colour_}) button->setAutoDefault(true);
  ok->setDefault(true);
  entry_->setFocus();
}

void CTextEdit::SetHint(const std::string& hint) {
  hint_->setText(ToQt(hint));
  hint_->setVisible(!hint.empty());
}

void CTextEdit::SetColourChooser(const std::string& button_text, ColourChooser choose) {
  chooseColour_ = std::move(choose);
  colour_->setText(ToQt(button_text));
  colour_->setVisible(static_cast<bool>(chooseColour_));
}

void CTextEdit::SetLabelText(const std::string& label) { label_->setText(ToQt(label)); }

void CTextEdit::SetValueText(const std::string& value) {
  value_ = value;
  entry_->setText(ToQt(value));
}

// Replaces QDialog::accept for the OK button. A refused text returns before the base call, so the
// dialog stays open with the typing intact.
void CTextEdit::accept() {
  std::string typed = FromQt(entry_->text());
  if (check_ && !check_(typed)) {
    entry_->setFocus();
    return;
  }
  value_ = std::move(typed);
  QDialog::accept();
}

}  // namespace tavolin
