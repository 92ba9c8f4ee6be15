// The run dialog as a person uses it: buttons clicked, dialogs answered and
// opened files recorded through the services seam, runs on temporary trees.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "listing/fake_file_system.h"
#include "listing/file_system.h"
#include "listing/output/output_folder_lock.h"
#include "temp_folder.h"
#include "ui/accessible_names.h"
#include "ui/main_window.h"
#include "ui/recording_services.h"
#include "ui/dialogs/run_dialog.h"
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
    if (on_critical) on_critical();
  }
  int off_thread = 0;
  std::function<void()> on_critical;  // while the box would be open
};

// Holds every folder read at a gate until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    openChanged_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    openChanged_.notify_all();
  }
  bool Reached() {
    const std::lock_guard lock(mutex_);
    return waiting_ > 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable openChanged_;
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

QString Phase(const QDialog& dialog) {
  const auto* label = dialog.findChild<QLabel*>("phase");
  return label != nullptr ? label->text() : QStringLiteral("(no phase)");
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

  // Every field is named by its label; the fields show what the run will do
  // and are read-only, and look it.
  void fieldsAreNamedAndReadOnly() {
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    QCOMPARE(testing::UnnamedControls(&dialog), QStringList());
    const std::pair<const char*, int> kFields[] = {{"c1005", 217}, {"c1010", 218}, {"c1013", 219},
                                                   {"c1023", 221}, {"c1025", 222}, {"c1027", 223},
                                                   {"c1029", 224}};
    for (const auto& [name, label] : kFields) {
      auto* field = dialog.findChild<QLineEdit*>(name);
      QCOMPARE(testing::AccessibleName(field), QString::fromStdString(lang_.Text(label)));
      QVERIFY(field->isReadOnly());
      QVERIFY(QAccessible::queryAccessibleInterface(field)->state().readOnly);
      QCOMPARE(field->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window));
    }
  }

  // Enter on a focused button presses it: Cancel closes, it does not start.
  void enterPressesTheFocusedButton() {
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    dialog.show();
    auto* cancel = dialog.findChild<QPushButton*>("cancel");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(services_->calls.empty());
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
    // The chooser is titled for what it asks and suggests the usual name.
    QCOMPARE(asked[0].caption, lang_.Text(735));
    QCOMPARE(asked[0].file.file_name, std::string("index.html"));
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

    QTRY_COMPARE(Phase(dialog), QString::fromStdString(lang_.Text(710)));
    QVERIFY(!dialog.close());  // the close box only asks the run to stop
    QCOMPARE(Phase(dialog), QString::fromStdString(lang_.Text(712)));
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
    fs::create_directories(folder_->Path() / "out/index.html");  // the page cannot be written
    SetOutput(folder_->Slash() + "out/");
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

  // A folder lies where the page belongs, so it cannot be written even by
  // root: the message names the page and the system's reason, in the
  // language's words, and comes on the user interface thread while the run
  // is writing.
  void aPageThatCannotBeWrittenIsNamedAndOpensNothing() {
    MakeFile(folder_->Path() / "src/a.txt", 1);
    fs::create_directories(folder_->Path() / "out/index.html");
    SetOutput(folder_->Slash() + "out/");
    CWorkDialog dialog(*settings_, lang_, *services_, real_, font_);
    QString phase_at_message;
    services_->on_critical = [&] {
      const QString writing = QString::fromStdString(lang_.Text(711));
      QTest::qWaitFor([&] { return Phase(dialog) == writing; }, 2000);
      phase_at_message = Phase(dialog);
    };
    dialog.show();
    Click(dialog, "c1007");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);

    const auto shown = services_->CallsOf(Kind::kCritical);
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].caption, lang_.Text(700));
    QCOMPARE(shown[0].text, "Error: Cannot open file for writing ...\n" + folder_->Slash() +
                                "out/index.html\n(Is a directory)");
    QCOMPARE(phase_at_message, QString::fromStdString(lang_.Text(711)));
    QCOMPARE(services_->off_thread, 0);
    QVERIFY(services_->CallsOf(Kind::kOpenLocalFile).empty());
  }

  // A missing output folder is offered before a single folder is read: No
  // makes nothing and leaves the dialog as it was; Yes makes it, with the
  // folders above it, and the run goes ahead.
  void aMissingOutputFolderIsOfferedBeforeAnyFolderIsRead() {
    FakeFileSystem tree;
    tree.Add(folder_->Slash() + "src/a.txt", 10);
    const std::string out = folder_->Slash() + "new/deeper/";
    SetOutput(out);
    CWorkDialog dialog(*settings_, lang_, *services_, tree, font_);
    dialog.show();
    services_->answers.push_back(Answer::kNo);
    Click(dialog, "c1007");
    const auto asked = services_->CallsOf(Kind::kYesNo);
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].caption, lang_.Text(214));
    QCOMPARE(asked[0].text,
             "The output folder " + out + " does not exist.\nDo you want to create it?");
    QVERIFY(tree.ReadPaths().empty());
    QVERIFY(!fs::exists(folder_->Path() / "new"));
    QVERIFY(!dialog.Busy() && Enabled(dialog, "c1007"));

    services_->answers.push_back(Answer::kYes);
    Click(dialog, "c1007");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(fs::is_regular_file(out + "index.html"));
    QCOMPARE(services_->CallsOf(Kind::kOpenLocalFile).size(), size_t{1});
  }

  // Another writer holds the output folder (a scheduled run, say): the dialog
  // says so and reads nothing; once free, the dialog holds the folder for the
  // whole of its run and lets go when the run has ended.
  void aBusyOutputFolderIsSaidAndTheRunHoldsTheFolder() {
    FakeFileSystem tree;
    tree.Add(folder_->Slash() + "src/a.txt", 10);
    const std::string out = folder_->Slash() + "out/";
    fs::create_directories(out);
    SetOutput(out);
    Gate gate;
    CWorkDialog dialog(*settings_, lang_, *services_, tree, font_);
    // A failed check must not leave the worker waiting while the dialog goes.
    const std::unique_ptr<Gate, void (*)(Gate*)> open_at_end(&gate, [](Gate* g) { g->Open(); });
    dialog.show();
    {
      const OutputFolderLock other_writer(out);
      QVERIFY(other_writer.Held());
      Click(dialog, "c1007");
    }
    const auto said = services_->CallsOf(Kind::kCritical);
    QCOMPARE(said.size(), size_t{1});
    QCOMPARE(said[0].text, "Another run is writing into the output folder " + out +
                               ".\nPlease start again when it has ended.");
    QVERIFY(tree.ReadPaths().empty());
    QVERIFY(!dialog.Busy() && Enabled(dialog, "c1007"));

    tree.OnRead = [&gate](const std::string&) { gate.Wait(); };
    Click(dialog, "c1007");
    QTRY_VERIFY(gate.Reached());
    QTRY_COMPARE(Phase(dialog), QString::fromStdString(lang_.Text(710)));
    QCOMPARE(OutputFolderLock(out).state(), OutputFolderLock::State::kBusy);
    gate.Open();
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(OutputFolderLock(out).Held());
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
