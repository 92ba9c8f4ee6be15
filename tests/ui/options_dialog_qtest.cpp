// The Options dialog, offscreen: only a user's action writes config.ini, and
// a language whose file is missing is never written.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/accessible_names.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/ui_fonts.h"
#include "ui/window_fixture.h"

namespace tavolin {

using testing::RecordingServices;
using testing::WindowFixture;
using Kind = RecordingServices::Kind;

// Runs the real dialog against a fixture and checks the places a change can show up: the settings
// in memory, the config text, the calls recorded by the services and the widgets themselves. Input
// is mostly synthesized clicks and key presses, so the dialog's own handlers do the writing. Qt
// Test runs each private slot as a test, and each builds its own fixture before the dialog that is
// constructed from it, so no state carries over and the dialog is destroyed first.
class OptionsDialogTest : public QObject {
  Q_OBJECT

 private:
  // A program folder whose res/ holds the language files named.
  struct Program {
    // The files hold only "x", so these tests rest on a language file being present, not on its
    // content. Each temporary stream closes at the end of its statement, leaving the file on disk
    // before a dialog opens.
    explicit Program(std::initializer_list<const char*> languages) {
      std::filesystem::create_directories(folder.Slash() + "res");
      for (const char* name : languages) std::ofstream(folder.Slash() + "res/" + name) << "x";
    }
    TempFolder folder{"tavolin-program"};
  };

  struct OpenDialog {
    OpenDialog(WindowFixture& fixture)
        : dialog(fixture.settings, fixture.lang, fixture.services, fonts) {
      dialog.show();
    }
    // Found by object name: if the dialog renames the control, this yields null at run time rather
    // than a compile error.
    QComboBox* Languages() { return dialog.findChild<QComboBox*>("c1021"); }
    QCheckBox* AutoUpdate() { return dialog.findChild<QCheckBox*>("c1017"); }
    // Must stay above `dialog`: members are initialised in declaration order, and the dialog's
    // constructor is handed these fonts.
    UiFonts fonts = CreateUiFonts();
    COptionsDialog dialog;
  };

 private slots:
  void OpeningShowsTheStateAndWritesNothing() {
    // One number drives both settings: 0 expects English with the box clear, 1 expects Deutsch
    // with it ticked.
    for (const int language : {0, 1}) {
      WindowFixture fixture;
      fixture.settings.LanguageId = language;
      fixture.settings.AUTOUPDATE = static_cast<uint8_t>(language);
      OpenDialog open(fixture);
      QCOMPARE(open.dialog.windowTitle(), QString("Vornat Tavolin 3.4 Options"));
      QCOMPARE(open.Languages()->currentText(), QString(language == 1 ? "Deutsch" : "English"));
      QCOMPARE(open.AutoUpdate()->isChecked(), language == 1);
      QCOMPARE(open.dialog.findChild<QLabel*>("c1019")->text(),
               QString::fromStdString(fixture.lang.Text(162)));
      QCOMPARE(open.dialog.findChild<QPushButton*>("c1")->text(),
               QString::fromStdString(fixture.lang.Text(154)));
      // Closing comes before the two checks so that a write or message made on close would fail
      // them too.
      open.dialog.close();
      QVERIFY(fixture.Config().empty());
      QVERIFY(fixture.services.calls.empty());
    }
  }

  void EveryControlHasAnAccessibleName() {
    WindowFixture fixture;
    OpenDialog open(fixture);
    QCOMPARE(testing::UnnamedControls(&open.dialog), QStringList());
    // On Linux a combo box is named by its current item and labelled by its
    // buddy through a relation, which screen readers announce with it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(open.Languages());
    // One matching label is enough; with no label relation at all this stays false and the test
    // fails.
    bool labelled = false;
    for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
      labelled = labelled ||
                 other->text(QAccessible::Name) == QString::fromStdString(fixture.lang.Text(162));
    }
    QVERIFY(labelled);
  }

  void CheckBoxWritesAtOnceAndEscapeKeepsIt() {
    WindowFixture fixture;
    fixture.WriteConfig("[CONFIG]\r\nLANGFILE=english.lang\r\n");
    OpenDialog open(fixture);
    QTest::mouseClick(open.AutoUpdate(), Qt::LeftButton);
    // A single click gives 0, so the test relies on the fixture starting with the box ticked.
    QCOMPARE(fixture.settings.AUTOUPDATE, uint8_t{0});
    // The whole text is compared: the existing line must survive and the new key must follow it
    // with the same CRLF ending.
    QCOMPARE(fixture.Config(),
             std::string("[CONFIG]\r\nLANGFILE=english.lang\r\nAUTOUPDATE=0\r\n"));
    QTest::keyClick(&open.dialog, Qt::Key_Escape);
    QVERIFY(!open.dialog.isVisible());
    QVERIFY(fixture.Config().find("AUTOUPDATE=0") != std::string::npos);
    // Escape only hides the dialog; `open` still owns it, so the box can be clicked again, turning
    // 0 back to 1.
    QTest::mouseClick(open.AutoUpdate(), Qt::LeftButton);
    QVERIFY(fixture.Config().find("AUTOUPDATE=1") != std::string::npos);
  }

  void ChoosingALanguageWritesItsFileAndSaysWhenItApplies() {
    Program program({"english.lang", "deutsch.lang"});
    WindowFixture fixture;
    fixture.settings.ProgramFolder = program.folder.Slash();
    fixture.settings.LanguageId = 1;  // a LANGFILE of Deutsch.LANG opens on German
    OpenDialog open(fixture);
    QCOMPARE(open.Languages()->currentText(), QString("Deutsch"));
    open.Languages()->setFocus();
    // The list does not follow the ids: Deutsch (1) sits above English (0), so Down goes from
    // German to English.
    QTest::keyClick(open.Languages(), Qt::Key_Down);  // a user's choice: English
    QVERIFY(fixture.Config().find("LANGFILE=english.lang") != std::string::npos);
    // Choosing the language already selected writes and tells again.
    emit open.Languages()->activated(open.Languages()->currentIndex());
    const auto infos = fixture.services.CallsOf(Kind::kInformation);
    // One message from the key press and one from the emitted signal.
    QCOMPARE(infos.size(), size_t{2});
    QCOMPARE(infos[0].caption, fixture.lang.Text(164));
    QCOMPARE(infos[0].text, fixture.lang.Text(163));
    // The language in use stays until the next start.
    QCOMPARE(fixture.settings.LanguageId, 1);
  }

  void MissingLanguageFileIsRefusedNeverWritten() {
    Program program({"english.lang"});
    WindowFixture fixture;
    fixture.settings.ProgramFolder = program.folder.Slash();
    fixture.WriteConfig("[CONFIG]\nLANGFILE=english.lang\n");
    OpenDialog open(fixture);
    open.Languages()->setFocus();
    QTest::keyClick(open.Languages(), Qt::Key_Up);  // Deutsch, not installed
    // An exact match, bare LF endings included, so even a rewrite with the same values but other
    // line endings would fail.
    QCOMPARE(fixture.Config(), std::string("[CONFIG]\nLANGFILE=english.lang\n"));
    const auto errors = fixture.services.CallsOf(Kind::kCritical);
    QCOMPARE(errors.size(), size_t{1});
    QVERIFY(errors[0].text.find("deutsch.lang") != std::string::npos);
    // After the refusal the box must return to English rather than keep showing the rejected
    // choice.
    QCOMPARE(open.Languages()->currentText(), QString("English"));
  }
};

}  // namespace tavolin

int main(int argc, char** argv) {
  // Qt requires this attribute to be set before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tavolin::OptionsDialogTest test;
  // The result is the number of failed tests, so the process exits with zero only when all pass.
  return QTest::qExec(&test, argc, argv);
}

#include "options_dialog_qtest.moc"
