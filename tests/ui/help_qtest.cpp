// The help of the real main window, offscreen, in both shipped languages: F1
// and every help link of the settings page open a page bundled beside the
// program, in the language in use; a language file that names web addresses
// keeps opening them in the browser.
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "base/language_table.h"
#include "project/project.h"
#include "ui/web/html_view.h"
#include "ui/main_window.h"
#include "ui/page_click.h"
#include "ui/window_fixture.h"

namespace tavolin {

using testing::RecordingServices;
using testing::WindowFixture;
using Kind = RecordingServices::Kind;

// Each test runs on a fresh WindowFixture and checks which calls reach its recording services. A
// test first settles the language table, then opens the window, then triggers help through
// CallAfter, which turns a key press or a click into the single call it caused. The window is
// built from the fixture's settings, table and services, so the fixture has to outlive it.
class HelpTest : public QObject {
  Q_OBJECT

 private:
  // Declared before window_, so that it would also be destroyed after it.
  std::unique_ptr<WindowFixture> fixture_;
  std::unique_ptr<CMain> window_;

  RecordingServices& Services() { return fixture_->services; }

  // Call this before OpenWindow: the window is built from the settings and table filled here. The
  // project is reset last, so that it starts from the newly loaded language.
  void UseLanguage(const QString& file) {
    const std::string path = std::string(TAVOLIN_SOURCE_DIR) + "/res/" + file.toStdString();
    QVERIFY(LoadLanguageFile(path, fixture_->lang));
    fixture_->settings.LANGFILE = file.toStdString();
    ResetProject(fixture_->settings.Project, fixture_->lang);
  }

  void OpenWindow() {
    window_ = std::make_unique<CMain>(fixture_->settings, fixture_->lang, fixture_->services);
    // The spy is connected before the window is shown, so that no early signal is lost. Waiting
    // for valuesWritten ensures that the page is there before a test clicks in it.
    QSignalSpy written(window_->View(), &CExplorer1::valuesWritten);
    window_->ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QVERIFY(written.wait(30000));
  }

  // The one call the action made to the services.
  RecordingServices::Call CallAfter(const std::function<void()>& action) {
    // The list is compared with its earlier length, so calls made while the window opened do not
    // count. No call within 10 seconds gives an empty Call, which then fails the caller's
    // comparisons.
    const size_t before = Services().calls.size();
    action();
    if (!QTest::qWaitFor([&] { return Services().calls.size() > before; }, 10000)) return {};
    // Leaves time for a second call to turn up; two calls for one action also give an empty Call.
    QTest::qWait(50);
    return Services().calls.size() == before + 1 ? Services().calls.back()
                                                 : RecordingServices::Call{};
  }

  void PressF1() { QTest::keyClick(window_.get(), Qt::Key_F1); }
  void ClickHelpLink(int n) {
    const QString selector = QString("a[href=\"http://tavolin.invalid/helpme%1\"]").arg(n);
    QVERIFY2(testing::ClickPageElement(window_->View(), selector), qPrintable(selector));
  }

 private slots:
  void init() { fixture_ = std::make_unique<WindowFixture>(); }
  void cleanup() {
    window_.reset();
    fixture_.reset();
  }

  void everyHelpOpensABundledPageOfTheLanguage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");
    QTest::newRow("English") << "english.lang"
                             << "en";
    QTest::newRow("German") << "deutsch.lang"
                            << "de";
  }
  void everyHelpOpensABundledPageOfTheLanguage() {
    QFETCH(QString, file);
    QFETCH(QString, folder);
    UseLanguage(file);
    OpenWindow();
    const std::string help = fixture_->settings.ProgramFolder + "res/help/" + folder.toStdString();
    // A set, so two links that open the same page would leave it too small.
    std::set<std::string> pages;
    const auto check = [&](const RecordingServices::Call& call, const char* what) {
      QVERIFY2(call.kind == Kind::kOpenLocalFile, what);
      // The added slash keeps a folder whose name merely begins with "en" from passing as "en".
      QVERIFY2(call.text.starts_with(help + "/"), qPrintable(QString::fromStdString(call.text)));
      QVERIFY2(std::filesystem::is_regular_file(call.text),
               qPrintable(QString::fromStdString(call.text)));
      pages.insert(call.text);
    };
    // F1 goes first, while the set is still empty, so the comparison can demand the index page
    // alone. The seven links then have to add seven further pages to reach eight.
    check(CallAfter([this] { PressF1(); }), "F1");
    QCOMPARE(pages, std::set<std::string>{help + "/index.html"});
    for (int n = 1; n <= 7; ++n) {
      check(CallAfter([this, n] { ClickHelpLink(n); }), qPrintable(QString("helpme%1").arg(n)));
    }
    // Each section has a page of its own.
    QCOMPARE(pages.size(), size_t{8});
    QCOMPARE(Services().unanswered, 0);
  }

  void aLanguageFileWithWebAddressesKeepsThem() {
    // F1 uses entry 34, and help link n uses entry 379 + n: link 3 reads 382 and link 4 reads 383.
    fixture_->lang.Set(34, "https://help.example.org/");
    fixture_->lang.Set(382, "https://help.example.org/links.html");
    fixture_->lang.Set(383, "xx/formats.html");
    OpenWindow();
    auto call = CallAfter([this] { PressF1(); });
    QCOMPARE(call.kind, Kind::kOpenAddress);
    QCOMPARE(call.text, std::string("https://help.example.org/"));
    call = CallAfter([this] { ClickHelpLink(3); });
    QCOMPARE(call.kind, Kind::kOpenAddress);
    QCOMPARE(call.text, std::string("https://help.example.org/links.html"));
    // A page that is not installed is named, not opened.
    call = CallAfter([this] { ClickHelpLink(4); });
    QCOMPARE(call.kind, Kind::kInformation);
    QVERIFY(call.text.find(fixture_->settings.ProgramFolder + "res/help/xx/formats.html") !=
            std::string::npos);
  }
};

}  // namespace tavolin

QTEST_MAIN(tavolin::HelpTest)
#include "help_qtest.moc"
