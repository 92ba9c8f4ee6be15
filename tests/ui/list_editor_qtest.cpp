/*
 * Drives the editor of a project's include and exclude lists through its real widgets and checks
 * what ends up in the project. Edit opens the modal dialog and hands it to a callback, which
 * types, selects and clicks, and must close it before Edit can return normally. The project is
 * then compared with the expected list, and the recorded service calls show which messages the
 * user got. Language table, fonts and services are shared by all tests; only the recorded calls
 * are cleared between them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "base/language_table.h"
#include "project/project.h"
#include "ui/accessible_names.h"
#include "ui/dialog_driver.h"
#include "ui/dialogs/list_editor.h"
#include "ui/recording_services.h"
#include "ui/ui_fonts.h"

using tavolin::CIncludesExcludes;
using tavolin::CLanguageTable;
using tavolin::CProject;
using tavolin::testing::EntryOf;
using tavolin::testing::RecordingServices;
using tavolin::testing::WhenShown;
using Entries = std::vector<std::string>;

class ListEditorTest : public QObject {
  Q_OBJECT

 private:
  CLanguageTable lang_;
  tavolin::UiFonts fonts_;
  RecordingServices services_;

  // WhenShown has to come before exec(), which blocks: its timers fire inside the dialog's own
  // event loop and find the dialog by object name. The return value is the dialog's result code.
  // If the callback leaves the dialog open, it is rejected after the default limit of 5 seconds.
  int Edit(CProject& project, bool includes, std::function<void(QDialog*)> act) {
    CIncludesExcludes editor(project, includes, lang_, services_, fonts_);
    WhenShown("CIncludesExcludes", std::move(act));
    return editor.exec();
  }

  static QListWidget* List(QDialog* d) { return d->findChild<QListWidget*>("c1003"); }
  static void Click(QDialog* d, const char* name) {
    QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton);
  }
  // Only fills the field; adding or replacing takes a further key press or click.
  static void Type(QDialog* d, const QString& text) {
    EntryOf(d)->clear();
    QTest::keyClicks(EntryOf(d), text);
  }
  static QStringList Shown(QDialog* d) {
    QStringList shown;
    for (int i = 0; i < List(d)->count(); ++i) shown << List(d)->item(i)->text();
    return shown;
  }
  // Selecting an entry also copies it into the field, so a test that replaces an entry selects
  // first and types afterwards.
  static void Select(QDialog* d, const QString& text) {
    const auto items = List(d)->findItems(text, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    List(d)->setCurrentItem(items.first());
  }

 private slots:
  void initTestCase() {
    // Each text holds its own number, so a wrong entry shows up in a failed comparison.
    for (int n : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114})
      lang_.Set(n, "entry " + std::to_string(n));
    fonts_ = tavolin::CreateUiFonts();
  }

  void init() { services_.calls.clear(); }
  // A dialog closed by the time limit returns Rejected just like a cancelled one. This check keeps
  // such a test from passing, and taking the flag clears it for the next test.
  void cleanup() { QVERIFY(!tavolin::testing::TakeDialogTimedOut()); }

  void textsFollowTheList() {
    CProject project;
    for (const bool includes : {true, false}) {
      Edit(project, includes, [includes](QDialog* d) {
        QCOMPARE(d->windowTitle(), QString("entry 114"));
        QCOMPARE(d->findChild<QLabel*>("c1015")->text(),
                 QString(includes ? "entry 100" : "entry 101"));
        QCOMPARE(d->findChild<QLabel*>("c1019")->text(),
                 QString(includes ? "entry 109" : "entry 110"));
        QCOMPARE(d->findChild<QPushButton*>("c1016")->text(),
                 QString(includes ? "entry 107" : "entry 108"));
        QVERIFY(d->findChild<QPushButton*>("c1007")->isDefault());
        d->reject();
      });
    }
  }

  void opensSortedAndStoresTheListOnOk() {
    CProject project;
    // Upper case, wrong order and an empty entry at once: the editor shows "a" and "b", and OK
    // stores the list as shown.
    project.SOURCE_INCLUDES = {"B", "a", ""};
    const int result = Edit(project, true, [](QDialog* d) {
      QCOMPARE(Shown(d), QStringList({"a", "b"}));
      Click(d, "ok");
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{"a", "b"}));
  }

  void enterAddsTrimmedLowerCaseAndDropsDuplicatesByCase() {
    CProject project;
    project.SOURCE_EXCLUDES = {"/tmp/"};
    Edit(project, false, [](QDialog* d) {
      Type(d, "  Thumbs.DB  ");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      QCOMPARE(EntryOf(d)->text(), QString());
      // Lower-cased, this equals the entry already there, so it is not added again. The blank text
      // after it is dropped without a message, as the empty call list shows at the end.
      Type(d, "/TMP/");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      Type(d, "   ");
      Click(d, "c1007");
      QCOMPARE(Shown(d), QStringList({"/tmp/", "thumbs.db"}));
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_EXCLUDES, (Entries{"/tmp/", "thumbs.db"}));
    QVERIFY(services_.calls.empty());
  }

  // On Linux only "/" cannot be part of a name: includes refuse it, excludes
  // (which match paths) take it, and any other character is fine.
  void aSlashIsRefusedOnlyInTheIncludeList() {
    CProject project;
    Edit(project, true, [](QDialog* d) {
      Type(d, "photos/2024");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      // A refused text stays in the field, whereas an accepted one clears it.
      QCOMPARE(EntryOf(d)->text(), QString("photos/2024"));
      QCOMPARE(List(d)->count(), 0);
      Type(d, "a:b?\\c");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{"a:b?\\c"}));
    QCOMPARE(services_.calls.size(), size_t(1));
    QCOMPARE(services_.calls[0].caption, std::string("entry 111"));
    // The refused character is appended to the text of entry 112.
    QCOMPARE(services_.calls[0].text, std::string("entry 112 /"));

    // Cleared so that the exclude half can show that it raised no message of its own.
    services_.calls.clear();
    Edit(project, false, [](QDialog* d) {
      Type(d, "/photos/2024/");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_EXCLUDES, (Entries{"/photos/2024/"}));
    QVERIFY(services_.calls.empty());
  }

  // A wildcard pattern is answered with what to type instead; the field keeps
  // the text for mending.
  void aWildcardPatternIsTaughtNotTaken() {
    CProject project;
    // The %s receives the pattern without its star: "*.jpg" becomes ".jpg". This entry is not
    // among those set in initTestCase, and it stays set for the tests that follow.
    lang_.Set(733, "an entry matches a part of the name: type %s");
    Edit(project, true, [](QDialog* d) {
      Type(d, "*.jpg");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      QCOMPARE(EntryOf(d)->text(), QString("*.jpg"));
      QCOMPARE(List(d)->count(), 0);
      Type(d, ".jpg");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".jpg"}));
    QCOMPARE(services_.calls.size(), size_t(1));
    QCOMPARE(services_.calls[0].caption, std::string("entry 114"));
    QCOMPARE(services_.calls[0].text,
             std::string("an entry matches a part of the name: type .jpg"));
  }

  // Enter presses the button that has the focus; in the field it adds.
  void enterPressesTheFocusedButton() {
    CProject project;
    project.SOURCE_INCLUDES = {".txt"};
    const int result = Edit(project, true, [](QDialog* d) {
      // Typed but never added, so OK must leave it out: a press of Enter that reached the field
      // would have stored ".pdf".
      Type(d, ".pdf");
      auto* ok = d->findChild<QPushButton*>("ok");
      ok->setFocus();
      QTest::keyClick(ok, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".txt"}));

    Edit(project, true, [](QDialog* d) {
      Select(d, ".txt");
      auto* remove = d->findChild<QPushButton*>("c1012");
      remove->setFocus();
      // Key_Enter is the key of the number pad, which has to work like Return. The dialog stays
      // open after the removal, and Cancel then discards it, so the project still has ".txt".
      QTest::keyClick(remove, Qt::Key_Enter);
      QCOMPARE(List(d)->count(), 0);
      QVERIFY(d->isVisible());
      auto* cancel = d->findChild<QPushButton*>("cancel");
      cancel->setFocus();
      QTest::keyClick(cancel, Qt::Key_Return);
    });
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".txt"}));
  }

  void everyControlHasAnAccessibleName() {
    CProject project;
    Edit(project, false, [](QDialog* d) {
      QCOMPARE(tavolin::testing::UnnamedControls(d), QStringList());
      // The field and the list both take the text of the exclude label, entry 101.
      QCOMPARE(tavolin::testing::AccessibleName(EntryOf(d)), QString("entry 101"));
      QCOMPARE(tavolin::testing::AccessibleName(List(d)), QString("entry 101"));
      d->reject();
    });
  }

  void selectingPutsTheEntryIntoTheFieldAndReplaceSwapsIt() {
    CProject project;
    project.SOURCE_INCLUDES = {".jpg", ".png"};
    Edit(project, true, [](QDialog* d) {
      Select(d, ".png");
      QCOMPARE(EntryOf(d)->text(), QString(".png"));
      // Typing nothing just clears the field that the selection had filled.
      Type(d, "");
      Click(d, "c1009");  // empty: the entry stays
      QCOMPARE(Shown(d), QStringList({".jpg", ".png"}));
      Select(d, ".jpg");
      // Compared after lower-casing, so this equals the other entry, ".png".
      Type(d, ".PNG");
      Click(d, "c1009");  // already there: nothing changes
      QCOMPARE(Shown(d), QStringList({".jpg", ".png"}));
      Select(d, ".jpg");
      // Trimmed and lower-cased to ".tif", which then sorts after ".png" although it replaced the
      // first entry.
      Type(d, " .Tif ");
      Click(d, "c1009");
      QCOMPARE(Shown(d), QStringList({".png", ".tif"}));
      QCOMPARE(EntryOf(d)->text(), QString());
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".png", ".tif"}));
  }

  void removeNeedsASelection() {
    CProject project;
    project.SOURCE_INCLUDES = {".jpg", ".png"};
    Edit(project, true, [](QDialog* d) {
      // Nothing is selected when the dialog opens, so this click must not remove the first entry
      // by default.
      Click(d, "c1012");
      QCOMPARE(List(d)->count(), 2);
      Select(d, ".jpg");
      Click(d, "c1012");
      QCOMPARE(Shown(d), QStringList({".png"}));
      QCOMPARE(EntryOf(d)->text(), QString());
      Click(d, "ok");
    });
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".png"}));
  }

  void clearListEmptiesTheProjectListAtOnce() {
    CProject project;
    project.SOURCE_EXCLUDES = {"/tmp/"};
    project.SOURCE_INCLUDES = {".jpg"};
    const int result = Edit(project, false, [](QDialog* d) {
      Type(d, "added");
      QTest::keyClick(EntryOf(d), Qt::Key_Return);
      // This button closes the dialog as accepted without a click on OK. It also drops the entry
      // just added and leaves the project's other list alone.
      Click(d, "c1016");
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(project.SOURCE_EXCLUDES.empty());
    QCOMPARE(project.SOURCE_INCLUDES, (Entries{".jpg"}));
  }

  void cancelAndEscapeLeaveTheListAsItWas() {
    CProject project;
    project.SOURCE_INCLUDES = {"B", "a"};
    // Both rounds use the same project, so the second also starts from what the first left behind.
    // The stored list keeps its capital letter and its order: the editor's sorting and
    // lower-casing happen on a copy until OK.
    for (const bool escape : {false, true}) {
      const int result = Edit(project, true, [escape](QDialog* d) {
        Type(d, "new");
        QTest::keyClick(EntryOf(d), Qt::Key_Return);
        Select(d, "a");
        Click(d, "c1012");
        if (escape)
          QTest::keyClick(EntryOf(d), Qt::Key_Escape);
        else
          Click(d, "cancel");
      });
      QCOMPARE(result, int(QDialog::Rejected));
      QCOMPARE(project.SOURCE_INCLUDES, (Entries{"B", "a"}));
    }
  }
};

QTEST_MAIN(ListEditorTest)
#include "list_editor_qtest.moc"
