// The settings page in the real main window, offscreen: every value cell as
// the page shows it, refreshes, the file commands through the services seam,
// links clicked with the mouse, and pages with very large values.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "project/look_values.h"
#include "project/project_file.h"
#include "ui/web/html_view.h"
#include "ui/logic/settings/page_values.h"
#include "ui/main_window.h"
#include "ui/page_click.h"
#include "ui/window_fixture.h"

namespace tavolin {
namespace {

using testing::RecordingServices;
using testing::WindowFixture;
using Kind = RecordingServices::Kind;

// What innerHTML gives back for a value's HTML: text nodes serialise quotes
// as they are.
std::string AsSerialised(std::string html) {
  // Only the quote entity is turned back. "&lt;", "&gt;" and "&amp;" stay, because innerHTML
  // escapes those characters in text too: "&lt;B&gt; &quot;x&quot;" becomes "&lt;B&gt; "x"".
  ReplaceAll(html, "&quot;", "\"");
  return html;
}

// Keeps the order of the values, so that answer i of ReadElements() can be compared with value i.
std::vector<std::string> IdsOf(const std::vector<PageValue>& values) {
  std::vector<std::string> ids;
  for (const PageValue& value : values) ids.push_back(value.id);
  return ids;
}

// The longest time the event loop went without running a 5 ms timer while it
// lives: how long the window would not have reacted to a click.
class EventLoopGap {
 public:
  // The clock starts before the timer, so a block ahead of the first timeout counts as well.
  EventLoopGap() {
    clock_.start();
    // restart() returns the milliseconds since the last timeout and begins the next gap in one
    // step. An idle loop gives about 5; a loop blocked for 300 ms gives about 300 at the next
    // timeout.
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, clock_.restart()); });
    timer_.start(5);
  }
  // The gap still open is included: a command that has just blocked the loop has not let the timer
  // run since, so longest_ alone would miss it.
  qint64 Longest() const { return std::max(longest_, clock_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

}  // namespace

// Each test starts with a new fixture but no window. It sets up project and language first and
// then calls OpenWindow(), so the first page already shows them. The web view answers
// asynchronously; the helpers below wait in the event loop and hand results back as plain return
// values.
class SettingsPageTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<WindowFixture> fixture_;
  // Built on the fixture's settings, language and services, so it must be destroyed before
  // fixture_. The declaration order ensures that, and cleanup() follows the same order.
  std::unique_ptr<CMain> window_;
  std::string folder_;  // a scratch folder for project files

  // The live project the window works on. Changing it here neither updates the page nor clears
  // Saved: a test calls Refresh() or Build() for the page, and sets Saved and calls RefreshTitle()
  // for the title.
  CProject& Project() { return fixture_->settings.Project; }
  CLanguageTable& Lang() { return fixture_->lang; }
  RecordingServices& Services() { return fixture_->services; }
  CExplorer1* View() { return window_->View(); }

  void OpenWindow() {
    window_ = std::make_unique<CMain>(fixture_->settings, fixture_->lang, fixture_->services);
    QSignalSpy written(View(), &CExplorer1::valuesWritten);
    window_->ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Cells can be read and links clicked only once the values are on the page.
    QVERIFY(written.wait(30000));
  }

  // Blocks until the view answers. An empty list means no answer within 20 seconds; otherwise
  // there is one entry per id, itself empty when the page has no such element.
  CExplorer1::ElementContents Read(const std::vector<std::string>& ids,
                                   CExplorer1::Content content) {
    // Optional, so that an answer that has arrived can be told from none at all, whatever it
    // contains.
    std::optional<CExplorer1::ElementContents> result;
    View()->ReadElements(ids, content, [&](CExplorer1::ElementContents c) { result = c; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000)) return {};
    return *result;
  }
  // Both failures give a marker instead of an empty string, since an empty cell is a valid result
  // in some tests.
  std::string Text(const std::string& id) {
    const auto cells = Read({id}, CExplorer1::Content::kText);
    return cells.empty() ? "<no answer>" : cells[0].value_or("<no element>");
  }

  // Runs `command` and waits until the page shows the values; the time taken.
  template <typename Command>
  qint64 AndWait(Command command, int* changed = nullptr) {
    // The spy is connected before the command runs, so its first entry belongs to this command.
    // The time returned covers the command itself and the page's update; -1 means that no update
    // came within 60 seconds.
    QSignalSpy written(View(), &CExplorer1::valuesWritten);
    QElapsedTimer timer;
    timer.start();
    command();
    if (!written.wait(60000)) return -1;
    // The signal's first argument is the number of cells changed. After a timeout the caller's
    // variable keeps its old value.
    if (changed) *changed = written.first().first().toInt();
    return timer.elapsed();
  }
  qint64 Build() {
    return AndWait([this] { window_->BuildSettingsPage(); });
  }
  qint64 Refresh(int* changed = nullptr) {
    return AndWait([this] { window_->ShowProjectValues(); }, changed);
  }

  // Works out the expected values afresh from the project and compares them with the HTML of the
  // page's cells, one by one.
  void CompareCellsWithValues() {
    const std::vector<PageValue> values =
        ProjectValues(Project(), Lang(), fixture_->settings.ProgramFolder);
    const auto cells = Read(IdsOf(values), CExplorer1::Content::kHtml);
    // Must come before the loop: after a timeout Read() returns an empty list, and cells[i] would
    // be out of range.
    QCOMPARE(cells.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      QVERIFY2(cells[i].has_value(), values[i].id.c_str());
      QCOMPARE(QString::fromStdString(*cells[i]),
               QString::fromStdString(AsSerialised(values[i].html)));
    }
  }

  void Click(const QString& id) { QVERIFY(testing::ClickPageElement(View(), "#" + id)); }

  std::string Title() { return window_->windowTitle().toStdString(); }

 private slots:
  void init() {
    fixture_ = std::make_unique<WindowFixture>();
    folder_ = fixture_->DataFolder();
  }
  void cleanup() {
    // The window goes first, as it still uses the fixture's objects.
    window_.reset();
    fixture_.reset();
  }

  void everyCellShowsItsValue() {
    // Quotes of both kinds, "&", "<" and "$" must reach the page as plain characters, in the name,
    // the path and the command line alike.
    Project().FileName = "Plan 'A' & <B>.kelo";
    Project().FilePath = "/home/ann/it's \"100%\" $HOME/Plan 'A' & <B>.kelo";
    Project().SOURCE_FOLDER = "/srv/media/";
    Project().OUTPUT_FOLDER = "/var/www/";
    Project().OUTPUT_TITLE = "index";
    Project().OUTPUT_EXT = ".html";
    Project().SOURCE_INCLUDES = {".jpg", "a<b"};
    Project().TABLE_MODE = 3;
    Project().TABLE_WIDTH = "";
    // Put into the page unescaped, this title would end a script and add an element; the cell must
    // show it as text.
    Project().TEXT_MAINTITLE = "'</script><img src=x onerror=alert(1)>";
    Project().MISC_SIZETS = "Q";
    Project().CSS_MODERN = "Y";  // one page-form switch on, the others off
    OpenWindow();
    CompareCellsWithValues();
    // The empty width has been replaced in the project itself, not only in what the page shows.
    QCOMPARE(Project().TABLE_WIDTH, std::string("100%"));
    QCOMPARE(Text("MODERN"), Lang().Text(kModernLookOnEntry));
    QCOMPARE(Text("JSON"), Lang().Text(kJsonListingOffEntry));
    QCOMPARE(Text("MAINTITLE"), std::string("'</script><img src=x onerror=alert(1)>"));
    // The path is one single-quoted shell argument, where double quotes and "$HOME" stay literal.
    // A single quote closes the argument, adds an escaped quote and opens it again: it's becomes
    // it'\''s. The note follows because crontab gives "%" a meaning of its own, and the path holds
    // "100%".
    QCOMPARE(Text("COMMAND"),
             "'" + fixture_->settings.ProgramFolder +
                 "tabulet' --run '/home/ann/it'\\''s \"100%\" $HOME/Plan '\\''A'\\'' & "
                 "<B>.kelo'" +
                 Lang().Text(kCrontabPercentNote));
  }

  void refreshingTwiceChangesNothing() {
    Project().SOURCE_INCLUDES = {"a", "b"};
    OpenWindow();
    const std::vector<std::string> ids =
        IdsOf(ProjectValues(Project(), Lang(), fixture_->settings.ProgramFolder));
    const auto before = Read(ids, CExplorer1::Content::kHtml);
    // Starts at -1, so that a 0 afterwards must have come from the signal.
    int changed = -1;
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 0);
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 0);
    QCOMPARE(Read(ids, CExplorer1::Content::kHtml), before);

    // One setting changed, so exactly one cell may be rewritten.
    Project().SOURCE_SUBFOLDER = "N";
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 1);
    CompareCellsWithValues();
  }

  void saveAsNewAndOpenThroughTheSeam() {
    OpenWindow();
    QVERIFY(!Title().ends_with(" *"));
    Project().TEXT_MAINTITLE = "Holiday \"2024\"";
    // The test wrote to the project directly, so it has to mark it as unsaved by hand before the
    // title can show the " *".
    Project().Saved = 0;
    window_->RefreshTitle();
    QVERIFY(Title().ends_with(" *"));

    const std::string path = folder_ + "plan 'one'.kelo";
    // Answers are queued beforehand, because the command asks for the path while it runs; an empty
    // queue counts as cancelling.
    Services().paths.push_back(path);
    QVERIFY(AndWait([this] { window_->OnSaveAs(); }) >= 0);
    QVERIFY(std::filesystem::exists(path));
    QCOMPARE(Title(), std::string("Vornat Tavolin 3.4 - plan 'one'.kelo"));
    QCOMPARE(Text("FILE_PATH"), path);
    QCOMPARE(Text("FILE_NAME"), std::string("plan 'one'.kelo"));
    QCOMPARE(Services().CallsOf(Kind::kSaveFile).at(0).file.filter, Lang().Text(210));

    QVERIFY(AndWait([this] { window_->OnNew(); }) >= 0);
    QCOMPARE(Services().CallsOf(Kind::kYesNoCancel).size(), size_t{0});  // nothing unsaved
    QCOMPARE(Title(), "Vornat Tavolin 3.4 - " + Lang().Text(0));
    QCOMPARE(Text("FILE_PATH"), Lang().Text(52));
    QCOMPARE(Text("MAINTITLE"), Lang().Text(300));

    Services().paths.push_back(path);
    QVERIFY(AndWait([this] { window_->OnOpen(); }) >= 0);
    QCOMPARE(Title(), std::string("Vornat Tavolin 3.4 - plan 'one'.kelo"));
    QCOMPARE(Text("MAINTITLE"), std::string("Holiday \"2024\""));
    QCOMPARE(Text("FILE_PATH"), path);
    QCOMPARE(fixture_->settings.MRUPFOLDER, folder_);
    // Every question the commands asked found an answer in the queue.
    QCOMPARE(Services().unanswered, 0);
  }

  void openingAFileThatIsNoProjectKeepsTheProject() {
    OpenWindow();
    Project().TEXT_MAINTITLE = "Mine";
    Project().Saved = 0;
    window_->RefreshTitle();
    QVERIFY(Refresh() >= 0);
    const std::string page = folder_ + "index.html";
    const std::string html = "<!DOCTYPE html><html><body>[OUTPUT] TITLE=x</body></html>\n";
    std::ofstream(page) << html;
    // Two questions come up in turn: first whether to save the changes, then which file to open.
    Services().answers.push_back(Answer::kNo);  // give the changes up
    Services().paths.push_back(page);
    // Called without AndWait(), which would count on the page being written again; a refused file
    // need not cause that.
    window_->OnOpen();
    const auto refused = Services().CallsOf(Kind::kCritical);
    QCOMPARE(refused.size(), size_t{1});
    QVERIFY(refused[0].text.find(page) != std::string::npos);
    QCOMPARE(Project().TEXT_MAINTITLE, std::string("Mine"));
    QVERIFY(Project().FilePath.empty());
    QVERIFY(Title().ends_with(" *"));
    QCOMPARE(Text("MAINTITLE"), std::string("Mine"));
    std::ifstream file(page);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(file), {}), html);  // untouched
  }

  void savingWithoutFileAndCancelledLeavesItUnsaved() {
    OpenWindow();
    QVERIFY(!Title().ends_with(" *"));
    window_->OnSave();  // the save dialog is cancelled: no path queued
    QCOMPARE(Services().CallsOf(Kind::kSaveFile).size(), size_t{1});
    QVERIFY(Title().ends_with(" *"));

    // With a path set, saving goes straight to the file; the folder is missing, so writing fails
    // and the error is shown.
    Project().FilePath = folder_ + "no such folder/x.kelo";
    window_->OnSave();
    QCOMPARE(Services().CallsOf(Kind::kCritical).size(), size_t{1});
    QVERIFY(Title().ends_with(" *"));
    QCOMPARE(Project().Saved, uint8_t{0});
  }

  void helpWebSiteAndSourceFolderButtons() {
    OpenWindow();
    const auto press = [this](const char* name) {
      QWidget* button = window_->findChild<QWidget*>(name);
      QVERIFY(button);
      // Counted before the click, so that the wait sees the call this press causes.
      const size_t calls = Services().calls.size();
      QTest::mouseClick(button, Qt::LeftButton);
      // The command runs queued, after the click; each one asks the seam once.
      QVERIFY(QTest::qWaitFor([&] { return Services().calls.size() > calls; }, 5000));
    };
    press("button_help");
    press("button_web_site");
    const auto help = Services().CallsOf(Kind::kOpenLocalFile);
    QCOMPARE(help.size(), size_t{1});
    QCOMPARE(help[0].text, fixture_->settings.ProgramFolder + "res/help/" + Lang().Text(34));
    const auto opened = Services().CallsOf(Kind::kOpenAddress);
    QCOMPARE(opened.size(), size_t{1});
    QCOMPARE(opened[0].text, Lang().Text(30));

    press("button_source_folder");  // cancelled: nothing changes
    QVERIFY(!Title().ends_with(" *"));
    QCOMPARE(Project().SOURCE_FOLDER, std::string());

    // A folder whose name begins and ends with a blank is kept as it is.
    const std::string folder = "/srv/ media files /";
    // The press above found the queue empty. This path answers the second folder question, the one
    // at(1) looks at below.
    Services().paths.push_back(folder);
    QVERIFY(AndWait([&] { press("button_source_folder"); }) >= 0);
    QCOMPARE(Project().SOURCE_FOLDER, folder);
    QCOMPARE(fixture_->settings.MRUSFOLDER, folder);
    QVERIFY(Title().ends_with(" *"));
    QCOMPARE(Text("FOLDER"), folder);
    // Nothing chosen yet: the chooser starts at home, never in the settings folder.
    QCOMPARE(QString::fromStdString(Services().CallsOf(Kind::kFolder).at(1).text),
             QDir::homePath());
  }

  // Screen readers reach the page: the view offers its web document to
  // assistive technology, and in the document as the view shows it every
  // link to the program carries a name of its own. (The document's own nodes
  // are filled in by the web engine only when an AT-SPI bus is present, so
  // the names are read from the page.)
  void assistiveTechnologyReachesThePage() {
    QAccessible::setActive(true);
    OpenWindow();
    QSet<QAccessible::Role> roles;
    // The lambda receives itself as "self" in order to recurse. It stops at missing nodes and
    // below depth 8, which bounds the walk.
    const auto walk = [&roles](auto&& self, QAccessibleInterface* node, int depth) -> void {
      if (node == nullptr || depth > 8) return;
      roles.insert(node->role());
      for (int i = 0; i < node->childCount(); ++i) self(self, node->child(i), depth + 1);
    };
    walk(walk, QAccessible::queryAccessibleInterface(View()), 0);
    QVERIFY(roles.contains(QAccessible::WebDocument));

    QVariant names;
    bool done = false;
    // A link without a label yields an empty string, so it still counts in the list and is found
    // by the check for empty names. The script runs in a world apart from the page's own scripts
    // but sees the same document.
    View()->page()->runJavaScript(
        "Array.from(document.querySelectorAll('a[href^=\"http://tavolin.invalid/\"]'))"
        ".map(function (a) { return a.getAttribute('aria-label') || ''; })",
        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
          names = v;
          done = true;
        });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
    const QStringList list = names.toStringList();
    QCOMPARE(list.size(), 72);
    // A set drops duplicates, so equal sizes mean that no two links share a name.
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
    QVERIFY(!list.contains(QString()));
    QVERIFY(list.contains(QString::fromStdString(Lang().Text(83) + ": " + Lang().Text(81))));
    QVERIFY(list.contains(QString::fromStdString("Help: " + Lang().Text(71))));
  }

  void linksOnThePage() {
    // A language text can carry links; only http and https ones leave the page.
    Lang().Set(58, "<a id=\"web\" href=\"https://example.org/a b?x=1\">web</a>");
    Lang().Set(61, "<a id=\"file\" href=\"file:///etc/passwd\">file</a>");
    Lang().Set(74, "<a id=\"script\" href=\"javascript:document.title='x'\">script</a>");
    // The program's own address appears only inside the query. The link must open as an outside
    // address and not run "wfile" as a command.
    Lang().Set(
        65, "<a id=\"smuggled\" href=\"https://x.example/?u=http://tavolin.invalid/wfile\">s</a>");
    // Text 59 stands inside a command link; the span only gives Click() an id to find.
    Lang().Set(59, "<span id=\"choose\">Choose</span>");
    OpenWindow();
    QSignalSpy commands(window_.get(), &CMain::commandLinkClicked);
    Click("choose");
    QVERIFY(commands.wait(10000));
    QCOMPARE(commands.first().first().toString(), QString("selectfolder"));
    // The command ran: it asked for a folder and got no answer.
    QCOMPARE(Services().calls.size(), size_t{1});
    QCOMPARE(Services().calls.at(0).kind, Kind::kFolder);
    // Emptied so that the positions below count from the first outside link.
    Services().calls.clear();

    Click("web");
    QVERIFY(QTest::qWaitFor([&] { return !Services().calls.empty(); }, 10000));
    QCOMPARE(Services().calls.at(0).kind, Kind::kOpenAddress);
    QCOMPARE(Services().calls.at(0).text, std::string("https://example.org/a%20b?x=1"));

    Click("smuggled");
    QVERIFY(QTest::qWaitFor([&] { return Services().calls.size() == 2; }, 10000));
    QCOMPARE(Services().calls.at(1).text,
             std::string("https://x.example/?u=http://tavolin.invalid/wfile"));
    Click("file");
    Click("script");
    // Nothing should happen, so there is no signal to wait for; after a second both counts must be
    // unchanged.
    QTest::qWait(1000);
    QCOMPARE(Services().calls.size(), size_t{2});
    QCOMPARE(commands.size(), 1);
    QCOMPARE(Text("FOLDER"), Lang().Text(52));  // the page is still there
  }

  void aLongListStaysTextAndTheViewResponds() {
    OpenWindow();
    const qint64 reference = Build();  // the new project's page, for comparison
    for (int i = 0; i < 10000; ++i) {
      Project().SOURCE_INCLUDES.push_back("entry <" + std::to_string(i) + "> & \"quoted\"");
    }
    // Created after the reference build, so the gap covers only the work with the long list.
    const EventLoopGap gap;
    const qint64 build = Build();
    QVERIFY(build >= 0);
    Project().SOURCE_SUBFOLDER = "N";
    const qint64 one_value = Refresh();
    Project().SOURCE_INCLUDES.push_back("one more");
    const qint64 list = Refresh();
    QVERIFY(one_value >= 0 && list >= 0);
    // The times are reported, not judged: the test fails only if an update does not arrive at all.
    qInfo(
        "new project: build %lld ms; 10,000 list entries: build %lld ms, refresh of one value "
        "%lld ms, of the list %lld ms; longest event-loop gap %lld ms",
        reference, build, one_value, list, gap.Longest());
    const std::string cell = Text("INCL");
    // The cell's text runs the entries together without a separator, so the second follows
    // directly on the first one's closing quote.
    QVERIFY(cell.starts_with("entry <0> & \"quoted\"entry <1>"));
    QVERIFY(cell.ends_with("entry <9999> & \"quoted\"one more"));
  }

  void aHugeTitleAndAMissingLanguageEntry() {
    OpenWindow();
    // 1,048,576 characters, each of which grows when escaped: "<" to four characters and a quote
    // to six, so about 4 MB and 6 MB of HTML.
    Project().TEXT_MAINTITLE = std::string(1 << 20, '<');
    Project().FileName = std::string(1 << 20, '"');
    Lang().Set(66, "");  // a language file that lacks an entry
    const EventLoopGap gap;
    const qint64 build = Build();
    QVERIFY(build >= 0);
    qInfo("1 MB title and 1 MB file name: build %lld ms; longest event-loop gap %lld ms", build,
          gap.Longest());
    QCOMPARE(Text("MAINTITLE"), std::string(1 << 20, '<'));
    QCOMPARE(Text("FILE_NAME"), std::string(1 << 20, '"'));
    // The cell must exist and be empty; a missing one would read "<no element>".
    QCOMPARE(Text("INCL"), std::string());
  }
};

}  // namespace tavolin

// Written out instead of using QTEST_MAIN, because the attribute has to be set before the
// application object exists; Qt WebEngine needs the shared OpenGL contexts.
int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tavolin::SettingsPageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_page_qtest.moc"
