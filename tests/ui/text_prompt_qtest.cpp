/*
 * Drives a CTextEdit prompt with key presses and clicks and checks what it shows, what it returns
 * and which text it hands back. The tests that answer a prompt go through Prompt, which builds a
 * dialog, arranges a callback with WhenShown, enters the modal loop and reads the text once the
 * loop has ended. Checks on the open dialog therefore sit inside the callback, and those on the
 * result and the text follow the call. The language table and the fonts are filled once in
 * initTestCase and shared by the tests.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "base/language_table.h"
#include "ui/accessible_names.h"
#include "ui/dialog_driver.h"
#include "ui/dialogs/text_prompt.h"
#include "ui/ui_fonts.h"

using tavolin::CLanguageTable;
using tavolin::CTextEdit;
using tavolin::testing::EntryOf;
using tavolin::testing::WhenShown;

class TextPromptTest : public QObject {
  Q_OBJECT

 private:
  // Both start out empty and are filled by initTestCase, which Qt Test calls before the first
  // test.
  CLanguageTable lang_;
  tavolin::UiFonts fonts_;

  // Shows a prompt with `value`, lets `act` answer it, returns the result.
  int Prompt(const std::string& value, std::function<void(QDialog*)> act,
             std::string* answer = nullptr, CTextEdit::Check check = {},
             CTextEdit::ColourChooser colour = {}) {
    // A new dialog for each call, so nothing typed into one prompt can reach the next.
    CTextEdit prompt(lang_, fonts_);
    prompt.SetLabelText("Main title");
    prompt.SetValueText(value);
    // An empty std::function converts to false, so a test that passes {} leaves the prompt without
    // a check.
    if (check) prompt.SetCheck(std::move(check));
    if (colour) prompt.SetColourChooser("Choose colour…", std::move(colour));
    // Has to come before exec(), which blocks until the dialog is finished; a callback arranged
    // afterwards would be too late to answer it.
    WhenShown("CTextEdit", std::move(act));
    const int result = prompt.exec();
    // Read after a rejection as well: the Escape and Cancel tests depend on the starting value
    // coming back here.
    if (answer != nullptr) *answer = prompt.ValueText();
    return result;
  }

 private slots:
  void initTestCase() {
    // These three texts are expected back as the window title and the two button captions.
    lang_.Set(115, "Edit value");
    lang_.Set(116, "OK");
    lang_.Set(117, "Cancel");
    fonts_ = tavolin::CreateUiFonts();
  }

  // Runs after each test, so a dialog timeout reported by the driver fails the test it happened
  // in.
  void cleanup() { QVERIFY(!tavolin::testing::TakeDialogTimedOut()); }

  void showsTheTextsAndStartsInTheEntryField() {
    Prompt("Index of Files", [](QDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Edit value"));
      QCOMPARE(dialog->findChild<QLabel*>("c1015")->text(), QString("Main title"));
      QCOMPARE(dialog->findChild<QPushButton*>("ok")->text(), QString("OK"));
      QVERIFY(dialog->findChild<QPushButton*>("ok")->isDefault());
      QCOMPARE(dialog->findChild<QPushButton*>("cancel")->text(), QString("Cancel"));
      QCOMPARE(EntryOf(dialog)->text(), QString("Index of Files"));
      QCOMPARE(dialog->focusWidget(), EntryOf(dialog));
      // exec() returns only when the dialog is closed, so a callback has to end it one way or
      // another.
      dialog->reject();
    });
  }

  // Enter on a focused button presses that button, not the default one.
  void enterPressesTheFocusedButton() {
    const int result = Prompt("kept", [](QDialog* dialog) {
      QTest::keyClicks(EntryOf(dialog), " typed");
      auto* cancel = dialog->findChild<QPushButton*>("cancel");
      // Return in the entry field would confirm the prompt, as other tests here show; with the
      // focus moved to Cancel it must reject instead.
      cancel->setFocus();
      QTest::keyClick(cancel, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Rejected));
  }

  void theFieldIsNamedByItsLabelAndTheHintDescribesIt() {
    // Built directly because Prompt sets no hint, and nothing has to be answered here.
    CTextEdit prompt(lang_, fonts_);
    prompt.SetLabelText("Width of the size column");
    prompt.SetHint("0 or empty hides the column.");
    // isVisible() is true only when the window itself is shown, so the visibility checks below
    // need this call.
    prompt.show();
    QCOMPARE(tavolin::testing::UnnamedControls(&prompt), QStringList());
    QCOMPARE(tavolin::testing::AccessibleName(EntryOf(&prompt)),
             QString("Width of the size column"));
    auto* hint = prompt.findChild<QLabel*>("c1019");
    QVERIFY(hint->isVisible());
    QVERIFY(hint->wordWrap());
    QCOMPARE(hint->text(), QString("0 or empty hides the column."));
    // No colour chooser was set, so the button exists but must stay hidden.
    QVERIFY(!prompt.findChild<QPushButton*>("colour")->isVisible());
  }

  // A colour row's prompt has a button to the colour chooser, which starts on
  // what the field holds; a name can still be typed.
  void theColourButtonFillsTheField() {
    std::string asked_with;
    std::string answer;
    Prompt(
        "steelblue",
        [](QDialog* dialog) {
          auto* colour = dialog->findChild<QPushButton*>("colour");
          QVERIFY(colour->isVisible());
          QCOMPARE(colour->text(), QString("Choose colour…"));
          // The chooser runs within the click: its answer is already in the field on the next
          // line, and the focus is back there for Return to confirm.
          QTest::mouseClick(colour, Qt::LeftButton);
          QCOMPARE(EntryOf(dialog)->text(), QString("#336699"));
          QCOMPARE(dialog->focusWidget(), EntryOf(dialog));
          QTest::keyClick(EntryOf(dialog), Qt::Key_Return);
        },
        &answer, {},
        [&asked_with](const std::string& current) {
          // Records the field's text at the time of the click, which proves that the chooser was
          // handed "steelblue".
          asked_with = current;
          return std::optional<std::string>("#336699");
        });
    QCOMPARE(asked_with, std::string("steelblue"));
    QCOMPARE(answer, std::string("#336699"));
  }

  void enterReturnsWhatWasTypedWithItsBlanks() {
    std::string answer;
    const int result = Prompt(
        "old",
        [](QDialog* dialog) {
          // Emptied first, so that the typed text is all the field holds.
          EntryOf(dialog)->clear();
          QTest::keyClicks(EntryOf(dialog), "  My Files ");
          QTest::keyClick(EntryOf(dialog), Qt::Key_Return);
        },
        &answer);
    QCOMPARE(result, int(QDialog::Accepted));
    // The two leading blanks and the trailing one must survive: the prompt does not trim.
    QCOMPARE(answer, std::string("  My Files "));
  }

  void okOnAnUnchangedOrEmptyFieldIsStillOk() {
    std::string answer;
    QCOMPARE(Prompt(
                 "same",
                 [](QDialog* dialog) {
                   QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
                 },
                 &answer),
             int(QDialog::Accepted));
    QCOMPARE(answer, std::string("same"));
    QCOMPARE(Prompt(
                 "gone",
                 [](QDialog* dialog) {
                   EntryOf(dialog)->clear();
                   // Key_Enter is the key on the numeric keypad, Key_Return the main one; both
                   // have to confirm.
                   QTest::keyClick(EntryOf(dialog), Qt::Key_Enter);
                 },
                 &answer),
             int(QDialog::Accepted));
    // The variable still held "same" from the first prompt, so an empty string shows that the
    // second one really delivered its text.
    QCOMPARE(answer, std::string());
  }

  void escapeAndCancelKeepTheCallersText() {
    std::string answer;
    QCOMPARE(Prompt(
                 "kept",
                 [](QDialog* dialog) {
                   // The field is changed before Escape, so "kept" below cannot simply be what was
                   // left in it.
                   QTest::keyClicks(EntryOf(dialog), "typed");
                   QTest::keyClick(EntryOf(dialog), Qt::Key_Escape);
                 },
                 &answer),
             int(QDialog::Rejected));
    QCOMPARE(answer, std::string("kept"));
    QCOMPARE(Prompt(
                 "kept",
                 [](QDialog* dialog) {
                   QTest::keyClicks(EntryOf(dialog), "typed");
                   QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
                 },
                 &answer),
             int(QDialog::Rejected));
    QCOMPARE(answer, std::string("kept"));
  }

  void aRefusedTextKeepsThePromptOpenForCorrection() {
    std::vector<std::string> checked;
    std::string answer;
    const int result = Prompt(
        "red",
        [](QDialog* dialog) {
          EntryOf(dialog)->setText("red}</style>");
          QTest::keyClick(EntryOf(dialog), Qt::Key_Return);
          // The first Return was refused: the dialog is still open and the refused text is still
          // there to be edited.
          QVERIFY(dialog->isVisible());
          QCOMPARE(EntryOf(dialog)->text(), QString("red}</style>"));
          EntryOf(dialog)->setText("navy");
          QTest::keyClick(EntryOf(dialog), Qt::Key_Return);
        },
        &answer,
        [&](const std::string& typed) {
          checked.push_back(typed);
          // Refuses a text that contains '<': "red}</style>" fails, "navy" passes.
          return typed.find('<') == std::string::npos;
        });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(answer, std::string("navy"));
    // One call for each Return, in order; the starting value "red" was never confirmed and so
    // never checked.
    QCOMPARE(checked, (std::vector<std::string>{"red}</style>", "navy"}));
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TextPromptTest)
#include "text_prompt_qtest.moc"
