// Command links clicked with the mouse in the real main window, offscreen:
// the value cell and the title follow, dialogs are answered by a timer, a
// click while a dialog is open is dropped, and a project set up this way and
// saved is run by the program without a window.
#include <sys/wait.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "base/settings_file.h"
#include "project/project.h"
#include "ui/dialog_driver.h"
#include "ui/web/html_view.h"
#include "ui/main_window.h"
#include "ui/page_click.h"
#include "ui/window_fixture.h"

namespace tavolin {

using testing::EntryOf;
using testing::RecordingServices;
using testing::TypeAndEnter;
using testing::WhenShown;
using testing::WindowFixture;
using Kind = RecordingServices::Kind;

class CommandLinksTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<WindowFixture> fixture_;
  std::unique_ptr<CMain> window_;

  CProject& Project() { return fixture_->settings.Project; }
  const CLanguageTable& Lang() { return fixture_->lang; }
  RecordingServices& Services() { return fixture_->services; }
  CExplorer1* View() { return window_->View(); }
  std::string Title() { return window_->windowTitle().toStdString(); }

  void OpenWindow() {
    window_ = std::make_unique<CMain>(fixture_->settings, fixture_->lang, fixture_->services);
    QSignalSpy written(View(), &CExplorer1::valuesWritten);
    window_->ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(written.wait(30000));
  }

  std::string Text(const std::string& id) {
    std::optional<CExplorer1::ElementContents> cells;
    View()->ReadElements({id}, CExplorer1::Content::kText,
                         [&](CExplorer1::ElementContents c) { cells = std::move(c); });
    if (!QTest::qWaitFor([&] { return cells.has_value(); }, 20000)) return "<no answer>";
    return cells->empty() ? "<no answer>" : (*cells)[0].value_or("<no element>");
  }

  // A mouse click on the page's link to "http://tavolin.invalid/<command>".
  void ClickLink(const QString& command) {
    QVERIFY2(testing::ClickPageElement(View(), "a[href=\"http://tavolin.invalid/" + command + "\"]"),
             qPrintable("no link to " + command));
  }

  // Clicks and waits until the page shows the changed values.
  // Clicks the link of a setting with a menu of values, answers the menu with
  // Down and Enter, and waits for the page to show the new value.
  bool ChooseBelowTheCurrent(const QString& command) {
    auto poll = std::make_shared<QTimer>();
    poll->setInterval(20);
    QObject::connect(poll.get(), &QTimer::timeout, [poll] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      poll->stop();
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
    const bool shown = ClickAndWaitForValues(command);
    poll->stop();
    return shown;
  }

  bool ClickAndWaitForValues(const QString& command) {
    QSignalSpy written(View(), &CExplorer1::valuesWritten);
    ClickLink(command);
    return written.wait(20000);
  }

 private slots:
  void init() { fixture_ = std::make_unique<WindowFixture>(); }
  void cleanup() {
    QVERIFY(!testing::TakeDialogTimedOut());
    window_.reset();
    fixture_.reset();
  }

  void aSwitchChangesItsCellAndMarksTheTitle() {
    OpenWindow();
    QCOMPARE(Text("SUBFOLDER"), Lang().Text(63));
    QVERIFY(!Title().ends_with(" *"));
    QVERIFY(ClickAndWaitForValues("subfolder"));
    QCOMPARE(Project().SOURCE_SUBFOLDER, std::string("N"));
    QCOMPARE(Text("SUBFOLDER"), Lang().Text(62));
    QVERIFY(Title().ends_with(" *"));
  }

  // A page-form switch turned on and off again before the first save leaves
  // the project file as it always was; once saved on, its line stays.
  void aPageFormSwitchReachesTheFileOnlyOnceUsed() {
    OpenWindow();
    QCOMPARE(Text("JSON"), Lang().Text(663));
    QVERIFY(ClickAndWaitForValues("json"));
    QCOMPARE(Project().OUTPUT_JSON, std::string("Y"));
    QCOMPARE(Text("JSON"), Lang().Text(662));
    QVERIFY(Title().ends_with(" *"));
    QVERIFY(ClickAndWaitForValues("json"));
    QCOMPARE(Project().OUTPUT_JSON, std::string("N"));
    QCOMPARE(Text("JSON"), Lang().Text(663));

    const std::string path = fixture_->DataFolder() + "switch.kelo";
    const auto stored = [&path] {
      return SettingsFile::Load(path, SettingsFile::Encoding::kUtf16Le).Get("OUTPUT", "JSON");
    };
    Services().paths = {path};
    window_->OnSaveAs();
    QCOMPARE(Project().Saved, uint8_t(1));
    QCOMPARE(stored(), std::optional<std::string>());

    QVERIFY(ClickAndWaitForValues("json"));
    window_->OnSave();
    QCOMPARE(stored(), std::optional<std::string>("Y"));
    QVERIFY(ClickAndWaitForValues("json"));
    window_->OnSave();
    QCOMPARE(stored(), std::optional<std::string>("N"));
    QVERIFY(!Title().ends_with(" *"));
  }

  // Settings of more than two values open a menu of their values at the
  // link; the entry below the checked one is taken with the keyboard.
  void menusFromThePageSetTheChosenValue() {
    OpenWindow();
    QVERIFY(ChooseBelowTheCurrent("mode"));
    QCOMPARE(Text("MODE"), Lang().Text(77));
    // The cancelled navigation of the click leaves the page in place.
    QTest::qWait(300);
    QVERIFY(View()->HasDocument());
    QVERIFY(ChooseBelowTheCurrent("sortfiles"));
    QCOMPARE(Text("SORTFILES"), Lang().Text(343));
    QVERIFY(ChooseBelowTheCurrent("walign"));
    QCOMPARE(Text("WALIGN"), Lang().Text(273));
  }

  void aTextPromptFromThePageStoresTheTrimmedText() {
    OpenWindow();
    WhenShown("CTextEdit", [this](QDialog* d) {
      QCOMPARE(EntryOf(d)->text(), QString::fromStdString(Lang().Text(300)));
      TypeAndEnter(d, "  My Files  ");
    });
    QVERIFY(ClickAndWaitForValues("maintitle"));
    QCOMPARE(Text("MAINTITLE"), std::string("My Files"));
    QVERIFY(Title().ends_with(" *"));
  }

  void aCancelledPromptChangesNothing() {
    OpenWindow();
    const std::string before = Text("TABLE");
    WhenShown("CTextEdit", [](QDialog* d) {
      QTest::keyClicks(EntryOf(d), "1px");
      QTest::keyClick(EntryOf(d), Qt::Key_Escape);
    });
    ClickLink("wtable");
    QVERIFY(QTest::qWaitFor([] { return testing::FindShownDialog("CTextEdit") == nullptr; }));
    QTest::qWait(200);
    QCOMPARE(Project().Saved, uint8_t(1));
    QVERIFY(!Title().ends_with(" *"));
    QCOMPARE(Text("TABLE"), before);
  }

  void aRefusedWidthIsExplainedAndCanBeMended() {
    OpenWindow();
    WhenShown("CTextEdit", [this](QDialog* d) {
      TypeAndEnter(d, "0");
      QVERIFY(d->isVisible());
      QCOMPARE(Services().CallsOf(Kind::kInformation).size(), size_t(1));
      QCOMPARE(Services().calls.back().text, Lang().Text(121));
      TypeAndEnter(d, "AUTO");
    });
    QVERIFY(ClickAndWaitForValues("wfile"));
    QCOMPARE(Text("WFILE"), std::string("auto"));
  }

  void aSecondClickWhileADialogIsOpenIsDropped() {
    OpenWindow();
    WhenShown("CTextEdit", [this](QDialog* d) {
      // Arrives like a queued click behind the open prompt.
      emit View()->commandRequested("subfolder");
      emit View()->commandRequested("foldertitle");
      QTest::qWait(100);
      QCOMPARE(Project().SOURCE_SUBFOLDER, std::string("Y"));
      d->reject();
    });
    ClickLink("maintitle");
    QVERIFY(QTest::qWaitFor([] { return testing::FindShownDialog("CTextEdit") == nullptr; }));
    QTest::qWait(300);
    QCOMPARE(Project().SOURCE_SUBFOLDER, std::string("Y"));
    QCOMPARE(Project().Saved, uint8_t(1));
    QVERIFY(testing::FindShownDialog("CTextEdit") == nullptr);
  }

  void theListEditorFromThePage() {
    OpenWindow();
    WhenShown("CIncludesExcludes", [](QDialog* d) {
      TypeAndEnter(d, " Thumbs.DB ");
      QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    QVERIFY(ClickAndWaitForValues("excludes"));
    QCOMPARE(Text("EXCL"), std::string("thumbs.db"));
    QVERIFY(Title().ends_with(" *"));
  }

  void theFolderPickerAndTheHelpLinks() {
    OpenWindow();
    Services().paths = {std::string("/srv/media")};
    QVERIFY(ClickAndWaitForValues("selectfolder"));
    QCOMPARE(Text("FOLDER"), std::string("/srv/media/"));
    QCOMPARE(Services().CallsOf(Kind::kFolder).at(0).caption, Lang().Text(60));

    ClickLink("helpme3");
    QVERIFY(QTest::qWaitFor([this] { return !Services().CallsOf(Kind::kOpenLocalFile).empty(); }));
    QCOMPARE(Services().CallsOf(Kind::kOpenLocalFile).at(0).text,
             fixture_->settings.ProgramFolder + "res/help/" + Lang().Text(382));
  }

  // Options set in the window, the project saved through the toolbar, and
  // the program run without a window on the saved file.
  void aProjectSetUpInThePageRunsWithoutAWindow() {
    namespace fs = std::filesystem;
    const fs::path root = fixture_->DataFolder();
    fs::create_directories(root / "src" / "Sub");
    std::ofstream(root / "src" / "a.txt") << "a";
    std::ofstream(root / "src" / "Sub" / "b.txt") << "b";
    fs::create_directories(root / "out");
    Project().OUTPUT_FOLDER = (root / "out").string() + "/";
    Project().OUTPUT_TITLE = "index";
    Project().OUTPUT_EXT = ".html";
    OpenWindow();

    Services().paths = {(root / "src").string()};
    QVERIFY(ClickAndWaitForValues("selectfolder"));
    QVERIFY(ClickAndWaitForValues("subfolder"));
    WhenShown("CTextEdit", [](QDialog* d) { TypeAndEnter(d, "Our Files"); });
    QVERIFY(ClickAndWaitForValues("maintitle"));
    WhenShown("CTextEdit", [](QDialog* d) { TypeAndEnter(d, "#123456"); });
    QVERIFY(ClickAndWaitForValues("backcolor"));
    QVERIFY(ClickAndWaitForValues("header"));

    const std::string project_path = (root / "set-up.kelo").string();
    Services().paths = {project_path};
    window_->OnSaveAs();
    QCOMPARE(Project().Saved, uint8_t(1));

    const std::string command = "HOME='" + root.string() + "' XDG_RUNTIME_DIR='" + root.string() +
                                "' '" + TAVOLIN_BINARY_DIR + "/tabulet' --run '" + project_path +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream file(root / "out" / "index.html", std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    QVERIFY(page.find("<title>Our Files</title>") != std::string::npos);
    QVERIFY(page.find("background-color: #123456;") != std::string::npos);
    QVERIFY(page.find(">a.txt</a>") != std::string::npos);
    QVERIFY(page.find("b.txt") == std::string::npos);
    QVERIFY(page.find("<thead>") == std::string::npos);
  }
};

}  // namespace tavolin

QTEST_MAIN(tavolin::CommandLinksTest)
#include "command_links_qtest.moc"
