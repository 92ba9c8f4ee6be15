// The run dialog as a person uses it: buttons clicked, dialogs answered and
// opened files recorded through the services seam, runs on temporary trees.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "listing/fake_file_system.h"
#include "listing/file_system.h"
#include "temp_folder.h"
#include "ui/main_window.h"
#include "ui/recording_services.h"
#include "ui/run_dialog.h"
#include "ui/window_fixture.h"

namespace tavolin {
namespace {

namespace fs = std::filesystem;
using testing::RecordingServices;
using Kind = RecordingServices::Kind;

// Message boxes must open on the user interface thread, even when the run
// reports from its worker.
class ThreadCheckingServices : public RecordingServices {
 public:
  void ShowCritical(std::string_view caption, std::string_view text) override {
    if (QThread::currentThread() != qApp->thread()) ++off_thread;
    RecordingServices::ShowCritical(caption, text);
  }
  int off_thread = 0;
};

// Holds every folder read at a gate until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    open_changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    open_changed_.notify_all();
  }
  bool Reached() {
    const std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_changed_;
  bool open_ = false;
  int waiting_ = 0;
};

void MakeFile(const fs::path& path, uintmax_t size = 0) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).put('x');
  fs::resize_file(path, size);
}

QString Text(const QDialog& dialog, const char* name) {
  const auto* field = dialog.findChild<QLineEdit*>(name);
  return field != nullptr ? field->text() : QStringLiteral("(no %1)").arg(name);
}

void Click(const QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QPushButton*>(name);
  QVERIFY2(button != nullptr, name);
  QTest::mouseClick(button, Qt::LeftButton);
}

bool Enabled(const QDialog& dialog, const char* name) {
  const auto* button = dialog.findChild<QPushButton*>(name);
  return button != nullptr && button->isEnabled();
}

}  // namespace

class RunDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(LoadLanguageFile(std::string(TAVOLIN_BINARY_DIR) + "/res/english.lang", lang_));
  }

  void init() {
    folder_.emplace("tavolin-rundialog");
    settings_ = std::make_unique<CAppSettings>();
    ResetProject(settings_->Project, lang_);
    settings_->Project.SOURCE_FOLDER = folder_->Slash() + "src/";
    settings_->Project.Saved = 1;
    settings_->MRUOFOLDER = folder_->Slash();
    services_ = std::make_unique<ThreadCheckingServices>();
  }

  void cleanup() {
    services_.reset();
    settings_.reset();
    folder_.reset();
  }

  void opensWithTheProjectAndZeroCounters() {
    CProject& project = settings_->Project;
    project.OUTPUT_FOLDER = "/srv/www/";
    project.OUTPUT_TITLE = "index";
    project.OUTPUT_EXT = ".html";
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    QCOMPARE(Text(dialog, "c1005"), QString::fromStdString(project.SOURCE_FOLDER));
    QCOMPARE(Text(dialog, "c1010"), QStringLiteral("/srv/www/"));
    QCOMPARE(Text(dialog, "c1013"), QStringLiteral("index.html"));
    for (const char* counter : {"c1023", "c1025", "c1027", "c1029"}) {
      QCOMPARE(Text(dialog, counter), QStringLiteral("0"));
    }
    QVERIFY(dialog.findChild<QPushButton*>("c1007")->isDefault());
  }

  void emptyOutputAsksForTheFileAndCancellingStaysIdle() {
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    services_->paths.push_back(std::nullopt);
    Click(dialog, "c1007");

    const auto asked = services_->CallsOf(Kind::kSaveFile);
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].file.filter, lang_.Text(225));
    QCOMPARE(asked[0].file.default_suffix, std::string("html"));
    QCOMPARE(asked[0].file.folder, folder_->Slash());
    QVERIFY(!dialog.Busy());
    QVERIFY(dialog.isVisible());
    QVERIFY(Enabled(dialog, "c1007") && Enabled(dialog, "c1031"));
    QCOMPARE(settings_->Project.Saved, uint8_t{1});
  }

  void aNameWithoutTitleOrExtensionIsRefused() {
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    for (const char* name : {".html", "page."}) {
      services_->paths.push_back(folder_->Slash() + name);
      Click(dialog, "c1031");
    }
    const auto shown = services_->CallsOf(Kind::kCritical);
    QCOMPARE(shown.size(), size_t{2});
    QVERIFY(shown[0].text.find(folder_->Slash() + ".html") != std::string::npos);
    QCOMPARE(settings_->Project.OUTPUT_TITLE, std::string());
    QCOMPARE(settings_->Project.Saved, uint8_t{1});
    QCOMPARE(Text(dialog, "c1013"), QString());
  }

  // The same preparation as the silent run: a title that cannot name a file
  // stops the start; a value the pages leave out is said, and the run goes on.
  void theRunIsPreparedLikeTheSilentRun() {
    MakeFile(folder_->Path() / "src/a.txt", 1);
    fs::create_directories(folder_->Path() / "out");
    SetOutput(folder_->Slash() + "out/");
    settings_->Project.OUTPUT_TITLE = "pages/index";
    {
      CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
      dialog.show();
      Click(dialog, "c1007");
      QVERIFY(!dialog.Busy());
      QVERIFY(Enabled(dialog, "c1007"));
    }
    const auto refused = services_->CallsOf(Kind::kCritical);
    QCOMPARE(refused.size(), size_t{1});
    QVERIFY(refused[0].text.find("OUTPUT.TITLE") != std::string::npos);

    settings_->Project.OUTPUT_TITLE = "index";
    settings_->Project.CSS_TEXTCOLOR = "red}</style><script>";
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    Click(dialog, "c1007");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    const auto said = services_->CallsOf(Kind::kInformation);
    QCOMPARE(said.size(), size_t{1});
    QVERIFY(said[0].text.find("CSS.TEXTCOLOR") != std::string::npos);
    QCOMPARE(services_->CallsOf(Kind::kOpenLocalFile).size(), size_t{1});
  }

  // The whole run through the save dialog: the chosen file marks the project
  // changed, the pages are written, the counters end at the run's totals and
  // the main page is opened by its path, "#" and "%" included.
  void aRunWritesThePagesAndOpensTheMainPage() {
    for (int i = 0; i < 1203; ++i) MakeFile(folder_->Path() / "src" / ("f" + std::to_string(i)));
    MakeFile(folder_->Path() / "src/sub dir/a #1.txt", 2048);
    const std::string out = folder_->Slash() + "out #1 100%/";
    fs::create_directories(out);
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    services_->paths.push_back(out + "list #2 50%.html");
    Click(dialog, "c1007");
    QVERIFY(dialog.Busy());
    QVERIFY(!Enabled(dialog, "c1007") && !Enabled(dialog, "c1031"));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings_->Project.OUTPUT_FOLDER, out);
    QCOMPARE(settings_->Project.OUTPUT_TITLE, std::string("list #2 50%"));
    QCOMPARE(settings_->Project.Saved, uint8_t{0});
    QCOMPARE(settings_->MRUOFOLDER, out);
    const std::string page = out + "list #2 50%.html";
    QVERIFY(fs::is_regular_file(page));
    QCOMPARE(Text(dialog, "c1023"), QStringLiteral("1"));
    QCOMPARE(Text(dialog, "c1025"), QStringLiteral("1,204"));
    QCOMPARE(Text(dialog, "c1027"), QStringLiteral("1"));
    QCOMPARE(Text(dialog, "c1029"), QStringLiteral("1,204"));
    const auto opened = services_->CallsOf(Kind::kOpenLocalFile);
    QCOMPARE(opened.size(), size_t{1});
    QCOMPARE(opened[0].text, page);
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(opened[0].text));
    QCOMPARE(address.toLocalFile().toStdString(), page);
    QVERIFY(!address.hasFragment() && !address.hasQuery());
    QCOMPARE(services_->calls.size(), size_t{2});  // the save dialog and the opening
  }

  // The scan is held at a gate of an in-memory file system, so the cancel
  // certainly lands during the run.
  void cancelDuringTheRunWritesNothingOpensNothingAndCloses() {
    FakeFileSystem tree;
    tree.Add(folder_->Slash() + "src/a.txt", 10);
    tree.Add(folder_->Slash() + "src/sub/b.txt", 20);
    Gate gate;
    tree.OnRead = [&gate](const std::string&) { gate.Wait(); };
    SetOutput(folder_->Slash() + "out/");
    fs::create_directories(folder_->Path() / "out");
    CWorkDialog dialog(*settings_, lang_, *services_, tree, font_);
    dialog.show();
    Click(dialog, "c1007");
    QTRY_VERIFY(gate.Reached());

    QVERIFY(!dialog.close());  // the close box only asks the run to stop
    Click(dialog, "cancel");
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Busy());
    gate.Open();
    QTRY_VERIFY(!dialog.isVisible());

    QVERIFY(dialog.Outcome().has_value() && dialog.Outcome()->Cancelled);
    QVERIFY(fs::is_empty(folder_->Path() / "out"));
    QVERIFY(services_->calls.empty());
  }

  // The owner may go away during a run, while the worker waits for a message
  // box to be answered on this thread: the destruction must neither hang nor
  // show the box afterwards.
  void destroyingTheDialogDuringARunEndsTheWorker() {
    FakeFileSystem tree;
    tree.Add(folder_->Slash() + "src/a.txt", 10);
    Gate gate;
    tree.OnRead = [&gate](const std::string&) { gate.Wait(); };
    MakeFile(folder_->Path() / "plain");
    SetOutput(folder_->Slash() + "plain/out/");
    auto dialog = std::make_unique<CWorkDialog>(*settings_, lang_, *services_, tree, font_);
    dialog->show();
    Click(*dialog, "c1007");
    QTRY_VERIFY(gate.Reached());
    gate.Open();
    dialog.reset();
    QCoreApplication::processEvents();
    QVERIFY(services_->calls.empty());
  }

  void cancelBeforeStartClosesAtOnce() {
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    Click(dialog, "cancel");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(services_->calls.empty());
  }

  // The output folder lies below a plain file, so it cannot be made even by root.
  void anUnwritableOutputFolderShowsTheMessageAndOpensNothing() {
    MakeFile(folder_->Path() / "src/a.txt", 1);
    MakeFile(folder_->Path() / "plain");
    SetOutput(folder_->Slash() + "plain/out/");
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    Click(dialog, "c1007");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);

    const auto shown = services_->CallsOf(Kind::kCritical);
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.find("plain/out/index.html") != std::string::npos);
    QCOMPARE(services_->off_thread, 0);
    QVERIFY(services_->CallsOf(Kind::kOpenLocalFile).empty());
  }

  void anUnreadableSourceOrAnUnknownLayoutIsSaidAndOpensNothing() {
    FakeFileSystem tree;
    tree.Add(folder_->Slash() + "src/a.txt", 10);
    SetOutput(folder_->Slash() + "out/");
    fs::create_directories(folder_->Path() / "out");
    {
      tree.MakeUnreadable(folder_->Slash() + "src/");
      CWorkDialog dialog(*settings_, lang_, *services_, tree, font_);
      dialog.show();
      Click(dialog, "c1007");
      QTRY_VERIFY(!dialog.isVisible());
    }
    const auto shown = services_->CallsOf(Kind::kCritical);
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.find(folder_->Slash() + "src/") != std::string::npos);
    {
      FakeFileSystem readable;
      readable.Add(folder_->Slash() + "src/a.txt", 10);
      settings_->Project.TABLE_MODE = 4;
      SetOutput(folder_->Slash() + "out 4/");
      fs::create_directories(folder_->Path() / "out 4");
      CWorkDialog dialog(*settings_, lang_, *services_, readable, font_);
      dialog.show();
      Click(dialog, "c1007");
      QTRY_VERIFY(!dialog.isVisible());
    }
    QCOMPARE(services_->CallsOf(Kind::kInformation).size(), size_t{1});
    QVERIFY(fs::is_empty(folder_->Path() / "out 4"));
    QVERIFY(services_->CallsOf(Kind::kOpenLocalFile).empty());
  }

  // Without the final "/" the page would land beside the folder.
  void anOutputFolderWithoutFinalSlashIsWrittenInto() {
    MakeFile(folder_->Path() / "src/a.txt", 1);
    fs::create_directories(folder_->Path() / "out");
    SetOutput(folder_->Slash() + "out");
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    Click(dialog, "c1007");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(fs::is_regular_file(folder_->Path() / "out/index.html"));
    QCOMPARE(services_->CallsOf(Kind::kOpenLocalFile).at(0).text,
             folder_->Slash() + "out/index.html");
  }

  // From the main window: the Run button opens the dialog modally; after the
  // run the title shows the project changed by the chosen output file.
  void theMainWindowRunsTheDialogAndRefreshesItsTitle() {
    testing::WindowFixture fixture;
    MakeFile(folder_->Path() / "src/a.txt", 5);
    fs::create_directories(folder_->Path() / "out");
    fixture.settings.Project.SOURCE_FOLDER = folder_->Slash() + "src/";
    fixture.services.paths.push_back(folder_->Slash() + "out/index.html");
    CMain window(fixture.settings, fixture.lang, fixture.services);
    window.ShowPlaced();
    QVERIFY(!window.windowTitle().endsWith(" *"));
    bool started = false;
    QTimer::singleShot(0, &window, [&] {
      auto* dialog = qobject_cast<CWorkDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      started = true;
      Click(*dialog, "c1007");
    });
    window.OnRun();
    QVERIFY(started);
    QVERIFY(window.windowTitle().endsWith(" *"));
    QVERIFY(fs::is_regular_file(folder_->Path() / "out/index.html"));
    QCOMPARE(fixture.services.CallsOf(Kind::kOpenLocalFile).size(), size_t{1});
  }

 private:
  void SetOutput(const std::string& folder) {
    settings_->Project.OUTPUT_FOLDER = folder;
    settings_->Project.OUTPUT_TITLE = "index";
    settings_->Project.OUTPUT_EXT = ".html";
  }

  CLanguageTable lang_;
  std::optional<TempFolder> folder_;
  std::unique_ptr<CAppSettings> settings_;
  std::unique_ptr<ThreadCheckingServices> services_;
  RealFileSystem real_;
  QFont font_;
};

}  // namespace tavolin

QTEST_MAIN(tavolin::RunDialogTest)
#include "run_dialog_qtest.moc"
