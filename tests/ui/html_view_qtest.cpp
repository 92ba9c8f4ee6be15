// The settings view on its own: documents, values written by the fixed
// script, and what happens to each kind of link a user can click.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <optional>
#include <string>
#include <vector>

#include "ui/web/html_view.h"
#include "ui/web/settings_web_page.h"

namespace tavolin {
namespace {

const std::string kFolder = TAVOLIN_BINARY_DIR "/";

// A page with one link of each kind, one per line, and two value cells.
std::string LinkPage() {
  // The policy's default-src 'none' also covers scripts, as no script-src is given, while
  // 'unsafe-inline' admits the style attribute on the body. The tall lines keep the links well
  // apart, so a click on the centre of one cannot land on its neighbour. The three cells at the
  // end start with a blank that SetElementsHtml replaces.
  return "<!DOCTYPE html><html><head>\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file: "
         "data:; style-src 'unsafe-inline'\">\n"
         "</head><body style=\"font-size: 20px; line-height: 40px;\">\n"
         "<p><a id=\"command\" href=\"http://tavolin.invalid/wfile\">command</a></p>\n"
         "<p><a id=\"web\" href=\"https://example.org/page?x=1\">web</a></p>\n"
         "<p><a id=\"file\" href=\"file:///etc/passwd\">file</a></p>\n"
         "<p><a id=\"script\" href=\"javascript:document.title='ran'\">script</a></p>\n"
         "<p><a id=\"smuggled\" "
         "href=\"ftp://x.example/?u=http://tavolin.invalid/wfile\">smuggled</a></p>\n"
         "<p><a id=\"loading\" href=\"res/keloload.html\">loading page</a></p>\n"
         "<p><a id=\"blank\" target=\"_blank\" href=\"http://tavolin.invalid/helpme1\">new "
         "window</a></p>\n"
         "<p id=\"PLAIN\">&nbsp;</p><p id=\"ESCAPED\">&nbsp;</p><p id=\"MARKUP\">&nbsp;</p>\n"
         "<script>document.title = 'page script ran';</script>\n"
         "</body></html>\n";
}

}  // namespace

// Every test works on a view of its own, created and shown by init. Loading, reading and clicking
// finish asynchronously, so the helpers keep the event loop running until a callback or signal
// arrives. Tests about links load the page first, attach their spies and then click at coordinates
// asked from the page itself.
class HtmlViewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CExplorer1> view_;

  // Turns the callback of ReadElements into a return value. The optional tells "no answer yet"
  // from an answer that is empty; after 10 seconds without one the result is an empty list.
  CExplorer1::ElementContents Read(const std::vector<std::string>& ids,
                                   CExplorer1::Content content) {
    std::optional<CExplorer1::ElementContents> result;
    view_->ReadElements(ids, content, [&](CExplorer1::ElementContents c) { result = c; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000)) return {};
    return *result;
  }

  // Asks the page for the middle of an element: left 10, width 80, top 40 and height 20 give (50,
  // 50). The script runs in the application world, apart from the page's own scripts. An unknown
  // id makes the script throw, so no pair comes back and the result is a null point.
  QPoint CentreOf(const QString& id) {
    QVariant rect;
    bool done = false;
    view_->page()->runJavaScript(
        "(function(){var r=document.getElementById('" + id +
            "').getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()",
        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
          rect = v;
          done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) return {};
    const QVariantList xy = rect.toList();
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
  }

  void Click(const QString& id, Qt::KeyboardModifiers modifiers = {},
             Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = CentreOf(id);
    // A null point is (0, 0), which CentreOf returns when it has no position; clicking there would
    // test nothing.
    QVERIFY(!at.isNull());
    // Qt WebEngine takes mouse input in a child widget that the view names as its focus proxy. The
    // view itself is only the fallback.
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_.get();
    QTest::mouseClick(target, button, modifiers, at);
  }

  void LoadLinkPage() {
    // Connected before the document is written, so that the end of the load cannot be missed.
    QSignalSpy loaded(view_->page(), &QWebEnginePage::loadFinished);
    QVERIFY(view_->WriteDocument(LinkPage(), kFolder));
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(view_->HasDocument());
  }

 private slots:
  void init() {
    view_ = std::make_unique<CExplorer1>();
    view_->resize(800, 600);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  void cleanup() { view_.reset(); }

  // Values may be set while the document is still loading; they have to be kept until it is ready.
  // The signal carries the number of elements written: 3 for four values, because the page has no
  // element MISSING.
  void valuesAskedForEarlyAreWrittenOnceLoaded() {
    QSignalSpy written(view_.get(), &CExplorer1::valuesWritten);
    QVERIFY(view_->WriteDocument(LinkPage(), kFolder));
    QVERIFY(!view_->HasDocument());
    const std::vector<PageValue> values = {
        {"PLAIN", "it's plain"},
        {"ESCAPED", "&lt;/script&gt; &quot;x&quot;"},
        {"MARKUP", "<span style=\"color:seagreen;\">a &amp; b</span>"},
        {"MISSING", "x"}};
    view_->SetElementsHtml(values);
    QVERIFY(written.wait(20000));
    QCOMPARE(written.first().first().toInt(), 3);
    // Reading as text shows that entities were decoded once and that markup became elements:
    // "&lt;/script&gt;" reads as "</script>", and the span leaves only "a & b". The missing
    // element still has its place in the result, without a value.
    const auto text = Read({"PLAIN", "ESCAPED", "MARKUP", "MISSING"}, CExplorer1::Content::kText);
    QCOMPARE(text.size(), size_t{4});
    QCOMPARE(QString::fromStdString(text[0].value_or("?")), QString("it's plain"));
    QCOMPARE(QString::fromStdString(text[1].value_or("?")), QString("</script> \"x\""));
    QCOMPARE(QString::fromStdString(text[2].value_or("?")), QString("a & b"));
    QVERIFY(!text[3].has_value());

    // The same values again send nothing; a changed one only itself.
    view_->SetElementsHtml(values);
    QVERIFY(written.wait(10000));
    // The signal comes even when nothing had to be written, so a caller can wait for it every
    // time.
    QCOMPARE(written.last().first().toInt(), 0);
    std::vector<PageValue> changed = values;
    changed[1].html = "&lt;b&gt;";
    view_->SetElementsHtml(changed);
    QVERIFY(written.wait(10000));
    QCOMPARE(written.last().first().toInt(), 1);
    QCOMPARE(Read({"ESCAPED"}, CExplorer1::Content::kText).at(0).value_or("?"), std::string("<b>"));
  }

  void pageScriptsDoNotRun() {
    LoadLinkPage();
    // The page has no title element, so this title could only come from its script.
    QVERIFY(view_->page()->title() != "page script ran");
  }

  void commandLinkIsReportedAndGoesNowhere() {
    LoadLinkPage();
    QSignalSpy commands(view_.get(), &CExplorer1::commandRequested);
    // The address is taken after loading and compared after the click, to show that the command
    // link caused no navigation.
    const QUrl before = view_->page()->url();
    Click("command");
    QVERIFY(commands.wait(10000));
    QCOMPARE(commands.first().first().toString(), QString("wfile"));
    QCOMPARE(view_->page()->url(), before);
    QVERIFY(view_->HasDocument());
  }

  void webLinkGoesToTheDefaultBrowserOnly() {
    LoadLinkPage();
    QSignalSpy external(view_.get(), &CExplorer1::externalLinkRequested);
    QSignalSpy commands(view_.get(), &CExplorer1::commandRequested);
    Click("web");
    QVERIFY(external.wait(10000));
    QCOMPARE(external.first().first().toUrl(), QUrl("https://example.org/page?x=1"));
    QCOMPARE(commands.count(), 0);
  }

  void otherLinksGoNowhere() {
    LoadLinkPage();
    QSignalSpy external(view_.get(), &CExplorer1::externalLinkRequested);
    QSignalSpy commands(view_.get(), &CExplorer1::commandRequested);
    const QUrl before = view_->page()->url();
    // "smuggled" carries a complete command address inside the query of another address, so a
    // search for the command text anywhere in the link would wrongly match it.
    for (const char* id : {"file", "script", "smuggled", "loading"}) Click(id);
    // There is no signal to wait for when nothing should happen, so the test gives a late one time
    // to arrive.
    QTest::qWait(1500);
    QCOMPARE(external.count(), 0);
    QCOMPARE(commands.count(), 0);
    QCOMPARE(view_->page()->url(), before);
    QVERIFY(view_->page()->title() != "ran");
    // Reading an element back shows that the original document is still loaded and answering.
    const auto text = Read({"command"}, CExplorer1::Content::kText);
    QCOMPARE(text.at(0).value_or("?"), std::string("command"));
  }

  void aLinkAskingForANewWindowStaysInTheView() {
    LoadLinkPage();
    QSignalSpy commands(view_.get(), &CExplorer1::commandRequested);
    Click("blank");
    QVERIFY(commands.wait(10000));
    QCOMPARE(commands.first().first().toString(), QString("helpme1"));
    // Ctrl and click asks a browser for a new tab; here it has to arrive as the same signal as a
    // plain click.
    QSignalSpy external(view_.get(), &CExplorer1::externalLinkRequested);
    Click("web", Qt::ControlModifier);
    QVERIFY(external.wait(10000));
  }

  void commandAddressesMatchExactly() {
    // The second value is the expected command, empty for an address that is none. Apart from the
    // case of the host, everything has to fit: scheme http, no port, user, query or fragment, and
    // a path of one lower-case name.
    const std::pair<const char*, const char*> cases[] = {
        {"http://tavolin.invalid/wfile", "wfile"},
        {"http://tavolin.invalid/helpme7", "helpme7"},
        {"http://TAVOLIN.invalid/wfile", "wfile"},  // host names have no case
        {"https://tavolin.invalid/wfile", ""},
        {"http://tavolin.invalid:8080/wfile", ""},
        {"http://user@tavolin.invalid/wfile", ""},
        {"http://tavolin.invalid/wfile?x", ""},
        {"http://tavolin.invalid/wfile#x", ""},
        {"http://tavolin.invalid/w/file", ""},
        {"http://tavolin.invalid/", ""},
        {"http://tavolin.invalid/WFILE", ""},
        {"http://tavolin.invalid.example/wfile", ""},
        {"http://x.tavolin.invalid/wfile", ""},
        {"https://x.example/?u=http://tavolin.invalid/wfile", ""},
        {"file:///tavolin.invalid/wfile", ""},
    };
    for (const auto& [address, command] : cases) {
      QCOMPARE(CSettingsWebPage::CommandOf(QUrl(address)), QString(command));
    }
  }

  void tooLargeADocumentIsRefused() {
    // Percent-encoding writes "<" as three characters, so these two strings come to 1,843,200 and
    // 2,457,600, either side of 2 MiB. The letter "a" does not grow, but 3 MiB of it is too much
    // by itself.
    QVERIFY(CExplorer1::FitsInOneDocument(std::string(600 * 1024, '<')));
    QVERIFY(!CExplorer1::FitsInOneDocument(std::string(800 * 1024, '<')));
    QVERIFY(!view_->WriteDocument(std::string(3 * 1024 * 1024, 'a'), kFolder));
  }
};

}  // namespace tavolin

// Written out instead of using QTEST_MAIN because the attribute for shared OpenGL contexts, which
// Qt WebEngine relies on, has to be set before the application object is created.
int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tavolin::HtmlViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "html_view_qtest.moc"
