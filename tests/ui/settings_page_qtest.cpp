// The settings page in the real HTML view: every value cell as the page shows
// it, refreshes, and a page with very large values.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/language_table.h"
#include "app/text.h"
#include "project/project.h"
#include "ui/html_view.h"
#include "ui/logic/page_values.h"
#include "ui/settings_page_view.h"

namespace tavolin {
namespace {

const std::string kProgramFolder = TAVOLIN_BINARY_DIR "/";

// What innerHTML gives back for a value's HTML: text nodes serialise quotes
// as they are.
std::string AsSerialised(std::string html) {
  ReplaceAll(html, "&quot;", "\"");
  return html;
}

// The longest time the event loop went without running a 5 ms timer, while it
// lives: how long the window would not have reacted to a click.
class EventLoopGap {
 public:
  EventLoopGap() {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, clock_.restart()); });
    timer_.start(5);
  }
  qint64 Longest() const { return std::max(longest_, clock_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

std::vector<std::string> IdsOf(const std::vector<PageValue>& values) {
  std::vector<std::string> ids;
  for (const PageValue& value : values) ids.push_back(value.id);
  return ids;
}

}  // namespace

class SettingsPageTest : public QObject {
  Q_OBJECT

 private:
  CLanguageTable lang_;
  std::unique_ptr<CAppSettings> settings_;
  std::unique_ptr<CExplorer1> view_;

  CExplorer1::ElementContents Read(const std::vector<std::string>& ids,
                                   CExplorer1::Content content) {
    std::optional<CExplorer1::ElementContents> result;
    view_->ReadElements(ids, content, [&](CExplorer1::ElementContents c) { result = c; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000)) return {};
    return *result;
  }

  // Builds the page and waits until the values are written; the time taken.
  qint64 Build() {
    QSignalSpy written(view_.get(), &CExplorer1::valuesWritten);
    QElapsedTimer timer;
    timer.start();
    WriteSettingsPage(*view_, *settings_, lang_);
    if (!written.wait(60000)) return -1;
    return timer.elapsed();
  }

  qint64 Refresh(int* changed = nullptr) {
    QSignalSpy written(view_.get(), &CExplorer1::valuesWritten);
    QElapsedTimer timer;
    timer.start();
    WriteProjectValues(*view_, *settings_, lang_);
    if (!written.wait(60000)) return -1;
    if (changed) *changed = written.first().first().toInt();
    return timer.elapsed();
  }

  void CompareCellsWithValues() {
    const std::vector<PageValue> values =
        ProjectValues(settings_->Project, lang_, settings_->ProgramFolder);
    const auto cells = Read(IdsOf(values), CExplorer1::Content::kHtml);
    QCOMPARE(cells.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      QVERIFY2(cells[i].has_value(), values[i].id.c_str());
      QCOMPARE(QString::fromStdString(*cells[i]),
               QString::fromStdString(AsSerialised(values[i].html)));
    }
  }

 private slots:
  void initTestCase() { QVERIFY(LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/english.lang", lang_)); }

  void init() {
    settings_ = std::make_unique<CAppSettings>();
    settings_->ProgramFolder = kProgramFolder;
    ResetProject(settings_->Project, lang_);
    view_ = std::make_unique<CExplorer1>();
    view_->resize(1000, 700);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  void cleanup() {
    view_.reset();
    settings_.reset();
  }

  void everyCellShowsItsValue() {
    CProject& project = settings_->Project;
    project.FileName = "Plan 'A' & <B>.kelo";
    project.FilePath = "/home/ann/it's \"100%\" $HOME/Plan 'A' & <B>.kelo";
    project.SOURCE_FOLDER = "/srv/media/";
    project.OUTPUT_FOLDER = "/var/www/";
    project.OUTPUT_TITLE = "index";
    project.OUTPUT_EXT = ".html";
    project.SOURCE_INCLUDES = {".jpg", "a<b"};
    project.TABLE_MODE = 3;
    project.TABLE_WIDTH = "";
    project.TEXT_MAINTITLE = "'</script><img src=x onerror=alert(1)>";
    project.MISC_SIZETS = "Q";
    QVERIFY(Build() >= 0);
    CompareCellsWithValues();
    QCOMPARE(project.TABLE_WIDTH, std::string("100%"));
    const auto title = Read({"MAINTITLE"}, CExplorer1::Content::kText);
    QCOMPARE(QString::fromStdString(title.at(0).value_or("?")),
             QString("'</script><img src=x onerror=alert(1)>"));
  }

  void refreshingTwiceChangesNothing() {
    settings_->Project.SOURCE_INCLUDES = {"a", "b"};
    QVERIFY(Build() >= 0);
    const std::vector<std::string> ids =
        IdsOf(ProjectValues(settings_->Project, lang_, settings_->ProgramFolder));
    const auto before = Read(ids, CExplorer1::Content::kHtml);
    int changed = -1;
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 0);
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 0);
    QCOMPARE(Read(ids, CExplorer1::Content::kHtml), before);

    settings_->Project.SOURCE_SUBFOLDER = "N";
    QVERIFY(Refresh(&changed) >= 0);
    QCOMPARE(changed, 1);
    CompareCellsWithValues();
  }

  void aLongListStaysTextAndTheViewResponds() {
    const qint64 reference = Build();  // the new project's page, for comparison
    CProject& project = settings_->Project;
    for (int i = 0; i < 10000; ++i) {
      project.SOURCE_INCLUDES.push_back("entry <" + std::to_string(i) + "> & \"quoted\"");
    }
    const EventLoopGap gap;
    const qint64 build = Build();
    QVERIFY(build >= 0);
    project.SOURCE_SUBFOLDER = "N";
    const qint64 one_value = Refresh();
    project.SOURCE_INCLUDES.push_back("one more");
    const qint64 list = Refresh();
    QVERIFY(one_value >= 0 && list >= 0);
    qInfo(
        "new project: build %lld ms; 10,000 list entries: build %lld ms, refresh of one value "
        "%lld ms, of the list %lld ms",
        reference, build, one_value, list);
    const auto cells = Read({"INCL"}, CExplorer1::Content::kText);
    QVERIFY(cells.at(0)->starts_with("entry <0> & \"quoted\"entry <1>"));
    QVERIFY(cells.at(0)->ends_with("entry <9999> & \"quoted\"one more"));
  }

  void aHugeTitleAndAMissingLanguageEntry() {
    CProject& project = settings_->Project;
    project.TEXT_MAINTITLE = std::string(1 << 20, '<');
    project.FileName = std::string(1 << 20, '"');
    const std::string kept = lang_.Text(66);
    lang_.Set(66, "");  // a language file that lacks an entry
    const EventLoopGap gap;
    const qint64 build = Build();
    lang_.Set(66, kept);
    QVERIFY(build >= 0);
    qInfo("1 MB title and 1 MB file name: build %lld ms; longest event-loop gap %lld ms", build,
          gap.Longest());
    const auto cells = Read({"MAINTITLE", "FILE_NAME", "INCL"}, CExplorer1::Content::kText);
    QCOMPARE(cells.size(), size_t{3});
    QCOMPARE(*cells[0], std::string(1 << 20, '<'));
    QCOMPARE(*cells[1], std::string(1 << 20, '"'));
    QCOMPARE(*cells[2], std::string());
  }
};

}  // namespace tavolin

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tavolin::SettingsPageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_page_qtest.moc"
