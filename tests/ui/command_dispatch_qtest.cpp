/*
 * Drives CommandDispatcher by command name, without a page or main window, and checks what each
 * command does to the project, to the change counter and to the recorded service calls. Commands
 * that open a dialog or menu don't return until it closes, so a test first arranges the answer
 * with WhenShown or a timer, then calls Run and checks the outcome. One dispatcher serves all
 * tests; init() puts the project, the recordings and the counter back before each of them.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "project/project.h"
#include "ui/command_dispatch.h"
#include "ui/dialog_driver.h"
#include "ui/recording_services.h"
#include "ui/ui_fonts.h"

using tavolin::CAppSettings;
using tavolin::CLanguageTable;
using tavolin::CommandDispatcher;
using tavolin::testing::EntryOf;
using tavolin::testing::RecordingServices;
using tavolin::testing::TypeAndEnter;
using tavolin::testing::WhenShown;
using Kind = RecordingServices::Kind;

class CommandDispatchTest : public QObject {
  Q_OBJECT

 private:
  // The dispatcher is declared last and so destroyed first, while the settings, texts, fonts and
  // services it was given still exist.
  CLanguageTable lang_;
  tavolin::UiFonts fonts_;
  CAppSettings settings_;
  RecordingServices services_;
  int changes_ = 0;
  std::unique_ptr<CommandDispatcher> dispatcher_;

  tavolin::CProject& project() { return settings_.Project; }
  void Run(const char* name) { dispatcher_->RunCommandLink(name); }

 private slots:
  // Runs once, before the first init(), which needs the filled table for its reset. Numbered texts
  // let a test tell from a caption which entry was used; 300 gets a real title because the title
  // prompt starts with it.
  void initTestCase() {
    for (int n = 0; n < 800; ++n) lang_.Set(n, "entry " + std::to_string(n));
    lang_.Set(300, "Index of Files");
    fonts_ = tavolin::CreateUiFonts();
    dispatcher_ = std::make_unique<CommandDispatcher>(settings_, lang_, services_, fonts_, nullptr,
                                                      [this]() { ++changes_; });
  }

  void init() {
    // Only the project inside settings_ is reset. Other settings, such as MRUSFOLDER and
    // ProgramFolder, and changed language entries carry over to later tests, so a test that
    // depends on them sets them itself.
    tavolin::ResetProject(project(), lang_);
    services_.calls.clear();
    services_.paths.clear();
    changes_ = 0;
  }

  void cleanup() {
    // A dispatcher left busy would drop the commands of the following tests, so this is checked
    // after each one.
    QVERIFY(!tavolin::testing::TakeDialogTimedOut());
    QVERIFY(!dispatcher_->Busy());
  }

  void aSwitchChangesAtOnce() {
    // The reset default is "Y", so one run gives "N". Saved falls to 0 and the change callback
    // fires once, with no dialog in between.
    Run("subfolder");
    QCOMPARE(project().SOURCE_SUBFOLDER, std::string("N"));
    QCOMPARE(project().Saved, uint8_t(0));
    QCOMPARE(changes_, 1);
  }

  // A help entry names a bundled page or an address; either way the project stays.
  void helpOpensItsPageOrAddressAndChangesNothing() {
    // The trailing slash matters: the expected path is the folder and "res/help/en/links.html"
    // simply joined.
    settings_.ProgramFolder = std::string(TAVOLIN_BINARY_DIR) + "/";
    lang_.Set(382, "en/links.html");
    lang_.Set(383, "https://help.example.org/formats.html");
    Run("helpme3");
    Run("helpme4");
    QCOMPARE(services_.calls.size(), size_t(2));
    QCOMPARE(services_.calls[0].kind, Kind::kOpenLocalFile);
    QCOMPARE(services_.calls[0].text, settings_.ProgramFolder + "res/help/en/links.html");
    QCOMPARE(services_.calls[1].kind, Kind::kOpenAddress);
    QCOMPARE(services_.calls[1].text, std::string("https://help.example.org/formats.html"));
    QCOMPARE(changes_, 0);
    QCOMPARE(project().Saved, uint8_t(1));
  }

  void theFolderPickerSetsTheSourceFolderUnlessCancelled() {
    settings_.MRUSFOLDER = "/recent/";
    // Answers are taken in order: nullopt cancels the first picker, the second returns a folder
    // without a final slash, which is stored with one.
    services_.paths = {std::nullopt, std::string("/srv/files")};
    Run("selectfolder");
    QCOMPARE(changes_, 0);
    QVERIFY(project().SOURCE_FOLDER.empty());
    Run("selectfolder");
    QCOMPARE(changes_, 1);
    QCOMPARE(project().SOURCE_FOLDER, std::string("/srv/files/"));
    QCOMPARE(settings_.MRUSFOLDER, std::string("/srv/files/"));
    const auto calls = services_.CallsOf(Kind::kFolder);
    QCOMPARE(calls.size(), size_t(2));
    QCOMPARE(calls[0].caption, std::string("entry 60"));
    // With no source folder set, the picker is given the recent folder. The first call is the one
    // to look at, since the second run replaces MRUSFOLDER.
    QCOMPARE(calls[0].text, std::string("/recent/"));
  }

  void aTextPromptStoresTheTrimmedAnswerOrNothingWhenCancelled() {
    WhenShown("CTextEdit", [](QDialog* d) {
      QCOMPARE(EntryOf(d)->text(), QString("Index of Files"));
      TypeAndEnter(d, "  My Files ");
    });
    Run("maintitle");
    QCOMPARE(project().TEXT_MAINTITLE, std::string("My Files"));
    QCOMPARE(changes_, 1);

    // Set back by hand after the accepted edit, so that a cancelled prompt wrongly marking the
    // project as changed would be noticed.
    project().Saved = 1;
    WhenShown("CTextEdit", [](QDialog* d) {
      QTest::keyClicks(EntryOf(d), "ignored");
      QTest::keyClick(EntryOf(d), Qt::Key_Escape);
    });
    Run("maintitle");
    QCOMPARE(project().TEXT_MAINTITLE, std::string("My Files"));
    QCOMPARE(project().Saved, uint8_t(1));
    QCOMPARE(changes_, 1);

    // An empty answer doesn't clear the title; it brings back the default from entry 300.
    WhenShown("CTextEdit", [](QDialog* d) { TypeAndEnter(d, ""); });
    Run("maintitle");
    QCOMPARE(project().TEXT_MAINTITLE, std::string("Index of Files"));
  }

  void aRefusedValueIsExplainedAndThePromptStaysForCorrection() {
    // The handler works on one open prompt: "0" is refused with a message and leaves it open, then
    // "AUTO" is accepted and stored in lower case.
    WhenShown("CTextEdit", [this](QDialog* d) {
      TypeAndEnter(d, "0");
      QVERIFY(d->isVisible());
      QCOMPARE(services_.calls.size(), size_t(1));
      QCOMPARE(services_.calls[0].caption, std::string("entry 84"));
      QCOMPARE(services_.calls[0].text, std::string("entry 121"));
      TypeAndEnter(d, "AUTO");
    });
    Run("wfile");
    QCOMPARE(project().TABLE_WFILE, std::string("auto"));

    services_.calls.clear();
    const std::string before = project().CSS_TEXTCOLOR;
    WhenShown("CTextEdit", [this](QDialog* d) {
      // This text holds }, < and >, which are among the characters listed in the message. The
      // prompt is still open after the refusal, so it has to be rejected for Run to return.
      TypeAndEnter(d, "red}</style><script>");
      QCOMPARE(services_.calls.size(), size_t(1));
      QCOMPARE(services_.calls[0].caption, std::string("entry 111"));
      QCOMPARE(services_.calls[0].text, std::string("entry 112 ;{}<>\\"));
      d->reject();
    });
    Run("textcolor");
    QCOMPARE(project().CSS_TEXTCOLOR, before);
  }

  // A value of the wrong type is refused with what is expected and the row's
  // hint; the prompt stays open with the typed text for mending.
  void aValueOfTheWrongTypeIsExplained() {
    WhenShown("CTextEdit", [this](QDialog* d) {
      // The hint label shows entry 118, and the same text follows the blank line in the refusal
      // message, after the expected type from entry 730.
      QCOMPARE(d->findChild<QLabel*>("c1019")->text(), QString("entry 118"));
      TypeAndEnter(d, "abc");
      QVERIFY(d->isVisible());
      QCOMPARE(EntryOf(d)->text(), QString("abc"));
      QCOMPARE(services_.calls.size(), size_t(1));
      QCOMPARE(services_.calls[0].caption, std::string("entry 81"));
      QCOMPARE(services_.calls[0].text, std::string("entry 730\n\nentry 118"));
      TypeAndEnter(d, "12%");
    });
    Run("wsize");
    QCOMPARE(project().TABLE_WSIZE, std::string("12%"));
  }

  // Colour rows: the prompt's colour button asks the colour chooser, which
  // starts on the current colour.
  void aColourComesFromTheChooserOrIsTyped() {
    project().CSS_LINKCOLOR = "#1B60A1";
    // The chooser's prepared answer. Clicking the button only fetches the colour; Return in the
    // entry then accepts the prompt.
    services_.paths = {std::string("#22AA44")};
    WhenShown("CTextEdit", [](QDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>("colour"), Qt::LeftButton);
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
    });
    Run("linkcolor");
    QCOMPARE(project().CSS_LINKCOLOR, std::string("#22AA44"));
    const auto colours = services_.CallsOf(Kind::kColour);
    QCOMPARE(colours.size(), size_t(1));
    QCOMPARE(colours[0].text, std::string("#1B60A1"));
    QCOMPARE(colours[0].caption, std::string("entry 264"));

    WhenShown("CTextEdit", [](QDialog* d) { TypeAndEnter(d, "steelblue"); });
    Run("linkcolor");
    QCOMPARE(project().CSS_LINKCOLOR, std::string("steelblue"));
    // Texts that are no colours have no colour button.
    WhenShown("CTextEdit", [](QDialog* d) {
      // The button exists in this prompt too but is hidden, so its visibility is tested rather
      // than its presence.
      QVERIFY(!d->findChild<QPushButton*>("colour")->isVisible());
      d->reject();
    });
    Run("fontsize");
  }

  // Settings of more than two values open a menu of all of them, the current
  // one checked and active; the keyboard picks another.
  void aMenuOffersEveryValueWithTheCurrentOneChecked() {
    project().TABLE_ALIGN = "C";
    QStringList texts;
    QString checked;
    // Started before Run because the menu blocks it. Capturing the locals by reference works since
    // the timer fires while Run is still waiting.
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->isChecked()) checked = action->text();
      }
      // "C" is the middle of the three values, so the menu starts on entry 273 and one Down
      // reaches entry 274, which stores "R".
      QCOMPARE(menu->activeAction()->text(), QString("entry 273"));
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    Run("walign");
    QCOMPARE(texts, (QStringList{"entry 272", "entry 273", "entry 274"}));
    QCOMPARE(checked, QString("entry 273"));
    QCOMPARE(project().TABLE_ALIGN, std::string("R"));
    QCOMPARE(changes_, 1);

    // Escape closes the menu and changes nothing.
    const std::string date_format = project().MISC_DATEFORMAT;
    QTimer::singleShot(50,
                       [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    Run("dateformat");
    QCOMPARE(project().MISC_DATEFORMAT, date_format);
    QCOMPARE(changes_, 1);

    // The layout is a menu too; two-value rows keep switching at once.
    QTimer::singleShot(50, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      // The menu has four modes, and picking the one at index 2 stores TABLE_MODE 2.
      QCOMPARE(menu->actions().size(), 4);
      menu->setActiveAction(menu->actions().at(2));
      QTest::keyClick(menu, Qt::Key_Return);
    });
    Run("mode");
    QCOMPARE(project().TABLE_MODE, 2);
  }

  void theListEditorCommitsOnlyOnOk() {
    // Enter in the entry field adds to the dialog's list and leaves the dialog open; the project's
    // own list is untouched until OK is clicked.
    WhenShown("CIncludesExcludes", [](QDialog* d) {
      TypeAndEnter(d, ".JPG");
      QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    });
    Run("includes");
    QVERIFY(project().SOURCE_INCLUDES.empty());
    QCOMPARE(changes_, 0);

    WhenShown("CIncludesExcludes", [](QDialog* d) {
      TypeAndEnter(d, ".JPG");
      QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    Run("includes");
    // The entry is stored in lower case: ".JPG" becomes ".jpg".
    QCOMPARE(project().SOURCE_INCLUDES, std::vector<std::string>{".jpg"});
    QCOMPARE(changes_, 1);
    QCOMPARE(project().Saved, uint8_t(0));
  }

  void aClickWhileADialogIsOpenIsDropped() {
    WhenShown("CTextEdit", [this](QDialog* d) {
      // Both calls are made from inside the open prompt and must return at once. They cover a
      // switch, which would change the project, and a second prompt, which would open on top of
      // the first.
      Run("subfolder");
      Run("maintitle");
      QCOMPARE(project().SOURCE_SUBFOLDER, std::string("Y"));
      d->reject();
    });
    Run("foldertitle");
    QCOMPARE(project().SOURCE_SUBFOLDER, std::string("Y"));
    QCOMPARE(changes_, 0);
    // Once the prompt is closed the same switch works again, so the earlier clicks were dropped
    // and not queued: the counter reaches 1, not 2.
    Run("subfolder");
    QCOMPARE(changes_, 1);
  }
};

// Supplies main() with the QApplication that dialogs and menus need. The .moc include below
// belongs to it, because the Q_OBJECT class is defined in a source file instead of a header.
QTEST_MAIN(CommandDispatchTest)
#include "command_dispatch_qtest.moc"
