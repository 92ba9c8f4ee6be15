// The real main window, offscreen: controls found by name, dialogs answered
// through the recording services.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocalSocket>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include "base/instance_lock.h"
#include "project/project_file.h"
#include "ui/command_dispatch.h"
#include "ui/dialog_driver.h"
#include "ui/web/html_view.h"
#include "ui/logic/window/window_layout.h"
#include "ui/main_window.h"
#include "ui/band/picture_button.h"
#include "ui/show_window_listener.h"
#include "ui/dialogs/update_notice.h"
#include "ui/window_entry.h"
#include "ui/window_fixture.h"

namespace tavolin {
namespace {

using testing::RecordingServices;
using testing::WindowFixture;
using Kind = RecordingServices::Kind;

// A window with its own fixture, shown and active so that shortcuts reach it.
struct ShownWindow {
  // The config text has to be on disk before ShowPlaced(), because the stored [WINDOW] keys decide
  // where the window appears. An empty text writes no config at all.
  explicit ShownWindow(const std::string& config = "") {
    if (!config.empty()) fixture.WriteConfig(config);
    window = std::make_unique<CMain>(fixture.settings, fixture.lang, fixture.services);
    window->ShowPlaced();
    window->activateWindow();
  }
  // The window system activates a window some time after activateWindow() returns, so tests that
  // send keys wait here first. False means that the wait timed out.
  bool Active() { return QTest::qWaitForWindowActive(window.get()); }
  // Gives null when no button has that object name.
  CStaticMenu* Button(const char* name) { return window->findChild<CStaticMenu*>(name); }

  // The window works on the fixture's settings and services, so the fixture is declared first:
  // members are destroyed in reverse order, and the window goes before what it uses.
  WindowFixture fixture;
  std::unique_ptr<CMain> window;
};

// PixelRect's right and bottom are exclusive while QRect's right() is left + width - 1. Passing
// width and height avoids the difference: 1134 to 1234 becomes a width of 100, and right() then
// gives 1233.
QRect ToQRect(const PixelRect& r) {
  return QRect(r.left, r.top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

// A socket file as a crashed instance leaves it: bound, never removed.
void LeaveStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  // QVERIFY returns from this helper alone; the calling test is marked as failed but runs on.
  QVERIFY(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
  // Closing the descriptor does not remove the socket's file, which is just the state wanted here.
  close(fd);
  QVERIFY(std::filesystem::exists(path));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself
// but fills the rows for the one it is named after. Because Q_OBJECT stands in a .cpp file, the
// generated .moc has to be included at the end.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsAreFoundByName() {
    ShownWindow shown;
    CMain& window = *shown.window;
    QVERIFY(window.findChild<CExplorer1*>("c1000") != nullptr);
    // The other tests find the buttons by these object names, so a renamed button shows up here
    // first.
    const char* names[] = {"button_source_folder", "button_run",     "button_new",
                           "button_open",          "button_save",    "button_save_as",
                           "button_help",          "button_options", "button_web_site"};
    for (const char* name : names) QVERIFY2(shown.Button(name) != nullptr, name);
    QCOMPARE(window.windowTitle(), QString("Vornat Tavolin 3.4 - Untitled"));
    QVERIFY(window.minimumWidth() >= 1000 && window.minimumHeight() >= 570);
  }

  void GeometryFollowsTheClientWidth_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("minimum") << 1000;
    QTest::newRow("1234") << 1234;
    QTest::newRow("wide") << 1900;
  }
  void GeometryFollowsTheClientWidth() {
    QFETCH(int, width);
    ShownWindow shown;
    CMain& window = *shown.window;
    // The height stays at 700, so the width alone moves the right group of buttons.
    window.resize(width, 700);
    QTRY_COMPARE(window.width(), width);
    // The window's real geometry is compared with the layout function's result for the same size,
    // with buttons of 100 by 80. This shows that the layout is applied, not that its numbers are
    // right.
    const MainWindowLayout layout = ComputeMainWindowLayout(width, 700, 100, 80);
    for (const ButtonPlace& place : layout.buttons) {
      const auto buttons = window.findChildren<CStaticMenu*>();
      // The layout knows buttons by control number and not by object name, so the match goes
      // through Control().
      const auto it = std::find_if(buttons.begin(), buttons.end(),
                                   [&](CStaticMenu* b) { return b->Control() == place.control; });
      QVERIFY(it != buttons.end());
      QCOMPARE((*it)->geometry(), ToQRect(place.rect));
    }
    // The view begins below the 80-pixel band and its one-pixel line, hence 81.
    QCOMPARE(window.findChild<CExplorer1*>("c1000")->geometry(), QRect(0, 81, width, 700 - 81));
    // The right group ends flush with the window's right edge.
    QCOMPARE(shown.Button("button_web_site")->geometry().right(), width - 1);
  }

  void ButtonHoverPressAndClick() {
    ShownWindow shown;
    CStaticMenu* run = shown.Button("button_run");
    QVERIFY(run != nullptr);
    QCOMPARE(run->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(run->focusPolicy() & Qt::TabFocus);
    QVERIFY(run->toolTip().contains("Run") && run->toolTip().contains("F5"));
    QSignalSpy clicks(run, &CStaticMenu::clicked);

    // The picture at rest, taken before the first hover, is the measure for the two comparisons
    // that follow.
    const QImage normal = run->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The events are sent straight to the button, so the result does not depend on where the real
    // mouse pointer is.
    QApplication::sendEvent(run, &enter);
    QVERIFY(run->IsHovered());
    QVERIFY(run->grab().toImage() != normal);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(run, &leave);
    QVERIFY(!run->IsHovered());
    QCOMPARE(run->grab().toImage(), normal);

    // Hovered again, so that the left press below has a hover state to end. The right button must
    // not click.
    QApplication::sendEvent(run, &enter);
    QTest::mousePress(run, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 0);
    // The click comes on button-down, with the normal picture already back.
    QTest::mousePress(run, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 1);
    // The signal carries the control number, 1008 for Run, the same number the layout uses.
    QCOMPARE(clicks.at(0).at(0).toInt(), 1008);
    QVERIFY(!run->IsHovered());
    // The press has already clicked, so the release must not add a second click.
    QTest::mouseRelease(run, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicks.count(), 1);
    // Run without a source folder says so.
    QTRY_COMPARE(shown.fixture.services.CallsOf(Kind::kInformation).size(), size_t{1});
    QCOMPARE(shown.fixture.services.calls.back().caption, shown.fixture.lang.Text(213));
  }

  void KeyboardShortcutsRunCommands() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    RecordingServices& services = shown.fixture.services;
    // The commands have made their service calls by the time keyClick returns, so the three calls
    // can be compared by position: F1 opens the help file, Ctrl+S asks for a file name, F5 gives a
    // message.
    QTest::keyClick(shown.window.get(), Qt::Key_F1);
    QTest::keyClick(shown.window.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(shown.window.get(), Qt::Key_F5);
    QCOMPARE(services.calls.size(), size_t{3});
    QCOMPARE(services.calls[0].kind, Kind::kOpenLocalFile);
    QCOMPARE(services.calls[0].text,
             shown.fixture.settings.ProgramFolder + "res/help/" + shown.fixture.lang.Text(34));
    // Save of a project without file asks for one, with the project filter.
    QCOMPARE(services.calls[1].kind, Kind::kSaveFile);
    QCOMPARE(services.calls[1].file.filter, shown.fixture.lang.Text(210));
    QCOMPARE(services.calls[1].file.default_suffix, std::string("kelo"));
    QCOMPARE(services.calls[1].file.folder, shown.fixture.DataFolder());
    // No path was queued for the save dialog, so the project still has no file name.
    QCOMPARE(shown.window->windowTitle(), QString("Vornat Tavolin 3.4 - Untitled *"));
    QCOMPARE(services.calls[2].kind, Kind::kInformation);
  }

  // The band's buttons are buttons for keyboard and screen-reader users too:
  // named by their captions, described by their tooltips, reached with Tab in
  // their order, framed when focused, pressed with Space or Enter.
  void BandButtonsWorkFromTheKeyboardAndHaveNames() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    // Object names in Tab order, each with the number of its caption in the language table. The
    // loop compares neighbours in the focus chain, so the order of the rows matters.
    const std::pair<const char*, int> kButtons[] = {
        {"button_source_folder", 19}, {"button_run", 14},     {"button_new", 10},
        {"button_open", 11},          {"button_save", 12},    {"button_save_as", 13},
        {"button_help", 18},          {"button_options", 15}, {"button_web_site", 16}};
    QWidget* previous = nullptr;
    for (const auto& [name, caption] : kButtons) {
      CStaticMenu* button = shown.Button(name);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
      QVERIFY(accessible != nullptr);
      QCOMPARE(accessible->role(), QAccessible::Button);
      QCOMPARE(accessible->text(QAccessible::Name),
               QString::fromStdString(shown.fixture.lang.Text(caption)));
      QCOMPARE(accessible->text(QAccessible::Description), button->toolTip());
      QVERIFY(accessible->state().focusable);
      QVERIFY(accessible->actionInterface()->actionNames().contains(
          QAccessibleActionInterface::pressAction()));
      // The first button has no predecessor in the table, so its place is not compared.
      if (previous != nullptr) QCOMPARE(previous->nextInFocusChain(), button);
      previous = button;
    }
    // After the last button the focus goes on to the settings view.
    QCOMPARE(previous->nextInFocusChain(), static_cast<QWidget*>(shown.window->View()));
    QVERIFY(shown.Button("button_options")->toolTip().endsWith("(Ctrl+,)"));

    // Tab from the first button reaches the second; the focused one is framed.
    CStaticMenu* first = shown.Button("button_source_folder");
    // Taken before the focus arrives, because the frame is proved by a changed picture.
    const QImage unfocused = first->grab().toImage();
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    QVERIFY(first->grab().toImage() != unfocused);
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_VERIFY(shown.Button("button_run")->hasFocus());

    // Enter and Space run a button's command; so does the screen reader's
    // press action.
    RecordingServices& services = shown.fixture.services;
    QTest::keyClick(shown.Button("button_web_site"), Qt::Key_Return);
    QTest::keyClick(shown.Button("button_web_site"), Qt::Key_Space);
    // This goes through the accessibility interface without a key event and has to end in the same
    // command.
    QAccessible::queryAccessibleInterface(shown.Button("button_web_site"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(services.CallsOf(Kind::kOpenAddress).size(), size_t{3});
    for (const auto& call : services.CallsOf(Kind::kOpenAddress)) {
      QCOMPARE(call.text, shown.fixture.lang.Text(30));
    }
  }

  void OptionsAndQuitHaveShortcuts() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    bool options_shown = false;
    // The answer is arranged before the key is sent, because a modal dialog could hold up the test
    // until something closes it. Rejecting it leaves the options as they were.
    testing::WhenShown("options_dialog", [&](QDialog* dialog) {
      options_shown = true;
      dialog->reject();
    });
    QTest::keyClick(shown.window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_VERIFY(options_shown);
    QVERIFY(!testing::TakeDialogTimedOut());
    // The dialog had taken the activation, so the window must be active again before Ctrl+Q can
    // reach it.
    shown.window->activateWindow();
    QVERIFY(shown.Active());
    QTest::keyClick(shown.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!shown.window->isVisible());
  }

  // Setting changes are undone and redone with Ctrl+Z and Ctrl+Shift+Z, also
  // while the page has the focus; the title marks the project unsaved only
  // while it differs from its saved state.
  void UndoRedoAndTheUnsavedMark() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    CMain& window = *shown.window;
    CProject& project = shown.fixture.settings.Project;
    const QString clean = "Vornat Tavolin 3.4 - Untitled";
    // The setting starts at Y. The first command makes it N and the title gets its mark; the
    // second makes it Y again, which equals the saved state, so the mark goes although two changes
    // were made.
    window.Commands()->RunCommandLink("subfolder");
    QCOMPARE(window.windowTitle(), clean + " *");
    window.Commands()->RunCommandLink("subfolder");
    QCOMPARE(window.windowTitle(), clean);
    window.Commands()->RunCommandLink("syshid");
    QCOMPARE(project.SOURCE_SYSTEM, std::string("Y"));

    CExplorer1* view = window.View();
    // A web view may hand its focus to an inner widget. Keys must be sent to the widget that
    // really receives them, or the test would not cover the page's own key handling.
    QWidget* page = view->focusProxy() != nullptr ? view->focusProxy() : view;
    page->setFocus();
    // The first undo takes back SOURCE_SYSTEM (Y to N), the second takes back the second subfolder
    // command (Y to N). The two redos further down restore both in the same order as they were
    // made.
    QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(project.SOURCE_SYSTEM, std::string("N"));
    QCOMPARE(window.windowTitle(), clean);
    QTest::keyClick(page, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(project.SOURCE_SUBFOLDER, std::string("N"));
    QCOMPARE(window.windowTitle(), clean + " *");
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(project.SOURCE_SUBFOLDER, std::string("Y"));
    QCOMPARE(project.SOURCE_SYSTEM, std::string("Y"));
    QCOMPARE(window.windowTitle(), clean + " *");

    // After saving, the saved state is the clean one; undo marks it again.
    shown.fixture.services.paths.push_back(shown.fixture.DataFolder() + "p.kelo");
    // The project has no file yet, so saving asks for one and gets the path queued above.
    window.OnSave();
    QCOMPARE(window.windowTitle(), "Vornat Tavolin 3.4 - p.kelo");
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.windowTitle(), "Vornat Tavolin 3.4 - p.kelo *");
    // Undo goes back past the save but touches the setting alone: the project keeps its file.
    QCOMPARE(project.FilePath, shown.fixture.DataFolder() + "p.kelo");
  }

  // A folder dropped on the window becomes the source folder; a project file
  // is opened; anything else is refused while it is dragged.
  void DroppedFoldersAndProjects() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    CMain& window = *shown.window;
    WindowFixture& fixture = shown.fixture;
    const std::string folder = fixture.DataFolder() + "tree";
    std::filesystem::create_directories(folder);
    // Plays a drag as Qt does: the drop follows only if the window accepted the enter event. The
    // result is false when either of the two was refused. The mime data lives until both events
    // are handled, as they point to it.
    const auto drop = [&](const QString& path) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(path)});
      QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(&window, &enter);
      if (!enter.isAccepted()) return false;
      QDropEvent dropped(QPointF(200, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(&window, &dropped);
      return dropped.isAccepted();
    };
    QVERIFY(window.acceptDrops());
    // The folder is dropped without a trailing slash and stored with one. The wait below allows
    // for the change being made after the drop event has returned.
    QVERIFY(drop(QString::fromStdString(folder)));
    QTRY_COMPARE(fixture.settings.Project.SOURCE_FOLDER, folder + "/");
    QCOMPARE(fixture.settings.MRUSFOLDER, folder + "/");
    QVERIFY(window.windowTitle().endsWith(" *"));

    // A copy with another title is saved under its own name, so opening it later can be told from
    // keeping the current project.
    CProject saved = fixture.settings.Project;
    saved.TEXT_MAINTITLE = "Dropped";
    saved.FilePath = fixture.DataFolder() + "dropped.kelo";
    QVERIFY(SaveProject(saved));
    // An existing file that is no project must be refused, so this cannot pass merely because the
    // file is missing.
    QVERIFY(!drop(QString::fromStdString(fixture.DataFolder() + "config.ini")));
    // Unsaved changes are asked about first, as Open asks.
    fixture.services.answers.push_back(Answer::kNo);
    QVERIFY(drop(QString::fromStdString(saved.FilePath)));
    QTRY_COMPARE(fixture.settings.Project.TEXT_MAINTITLE, std::string("Dropped"));
    // The count is taken over the whole test, so it also shows that the folder drop asked nothing.
    QCOMPARE(fixture.services.CallsOf(Kind::kYesNoCancel).size(), size_t{1});
    QCOMPARE(window.windowTitle(), QString("Vornat Tavolin 3.4 - dropped.kelo"));
  }

  // Escape is the close box's twin: with unsaved changes it asks first.
  void EscapeAsksAndEachAnswer_data() {
    // Each row gives the answer to the question, what the save dialog returns, and the expected
    // outcome. Yes closes the window only when the file was really written.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("save_to");  // "" cancels the save dialog; "-" asks for none
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved_file");
    QTest::newRow("cancel keeps the window") << int(Answer::kCancel) << "-" << false << false;
    QTest::newRow("no gives the changes up") << int(Answer::kNo) << "-" << true << false;
    QTest::newRow("yes, save dialog cancelled, stays open")
        << int(Answer::kYes) << "" << false << false;
    QTest::newRow("yes and saved") << int(Answer::kYes) << "plan.kelo" << true << true;
    QTest::newRow("yes, save fails, stays open")
        << int(Answer::kYes) << "missing/plan.kelo" << false << false;
  }
  void EscapeAsksAndEachAnswer() {
    QFETCH(int, answer);
    QFETCH(QString, save_to);
    QFETCH(bool, closes);
    QFETCH(bool, saved_file);
    ShownWindow shown;
    QVERIFY(shown.Active());
    WindowFixture& fixture = shown.fixture;
    // Saved is changed directly, so the title has to be refreshed by hand to show the mark.
    fixture.settings.Project.Saved = 0;
    shown.window->RefreshTitle();
    fixture.settings.MRUSFOLDER = "/src/ with blanks /";
    fixture.services.answers.push_back(static_cast<Answer>(answer));
    // Only the two plan.kelo rows name a file. For the others the path ends in x, which nothing
    // writes, so the later check for the file expects false.
    const bool names_file = !save_to.isEmpty() && save_to != "-";
    const std::string project = fixture.DataFolder() + (names_file ? save_to.toStdString() : "x");
    if (save_to != "-") {
      // An empty save_to queues nullopt, a cancelled dialog; with "-" no answer is queued at all.
      fixture.services.paths.push_back(save_to.isEmpty() ? std::nullopt
                                                         : std::optional<std::string>(project));
    }

    QTest::keyClick(shown.window.get(), Qt::Key_Escape);

    const auto questions = fixture.services.CallsOf(Kind::kYesNoCancel);
    QCOMPARE(questions.size(), size_t{1});
    QCOMPARE(questions[0].caption, fixture.lang.Text(17));
    QCOMPARE(questions[0].text, fixture.lang.Text(211));
    // No question may have come up for which the test had queued no answer.
    QCOMPARE(fixture.services.unanswered, 0);
    QCOMPARE(shown.window->isVisible(), !closes);
    QCOMPARE(std::filesystem::exists(project), saved_file);
    // The config is written on closing, so it must stay empty while the window is kept open.
    const std::string config = fixture.Config();
    if (closes) {
      QVERIFY(config.find("[WINDOW]") != std::string::npos);
      QVERIFY(config.find("MRUSFOLDER=/src/ with blanks /") != std::string::npos);
    } else {
      QVERIFY(config.empty());
      QVERIFY(shown.window->windowTitle().endsWith(" *"));
    }
    // The folder "missing" does not exist, so saving fails, and the user has to be told exactly
    // once.
    if (save_to == "missing/plan.kelo") {
      QCOMPARE(fixture.services.CallsOf(Kind::kCritical).size(), size_t{1});
    }
  }

  void SavedProjectClosesWithoutAsking() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    QTest::keyClick(shown.window.get(), Qt::Key_Escape);
    QVERIFY(!shown.window->isVisible());
    // Neither a question nor a message may have gone through the services.
    QVERIFY(shown.fixture.services.calls.empty());
  }

  // A language file that opened but held nothing: empty captions, no crash.
  void EmptyLanguageTableStillBuilds() {
    // Built by hand, because ShownWindow would pass the fixture's filled language table.
    WindowFixture fixture;
    const CLanguageTable empty;
    CMain window(fixture.settings, empty, fixture.services);
    window.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The word for an untitled project comes from the language table, so nothing follows the dash.
    QCOMPARE(window.windowTitle(), QString("Vornat Tavolin 3.4 - "));
    QVERIFY(window.close());
  }

  // Escape reaches the window also while the settings view has the focus.
  void EscapeFromTheViewCloses() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    CExplorer1* view = shown.window->View();
    QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
    target->setFocus();
    // The key goes to the widget inside the view that holds the focus, not to the window, so the
    // view has to let it through.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!shown.window->isVisible());
  }

  void EnterNeverCloses() {
    ShownWindow shown;
    QVERIFY(shown.Active());
    // With unsaved changes a close attempt would show itself as a recorded question even if the
    // window stayed open.
    shown.fixture.settings.Project.Saved = 0;
    // The main Return key and the keypad's Enter are different key codes in Qt, so both are tried.
    QTest::keyClick(shown.window.get(), Qt::Key_Return);
    QTest::keyClick(shown.window.get(), Qt::Key_Enter);
    QVERIFY(shown.window->isVisible());
    QVERIFY(shown.fixture.services.calls.empty());
    QVERIFY(shown.fixture.Config().empty());
  }

  void StoredPlacementIsRestoredAndStored() {
    ShownWindow shown("[WINDOW]\nTOP=60\nBOTTOM=760\nLEFT=50\nRIGHT=1150\n");
    // LEFT 50 to RIGHT 1150 is a width of 1100, TOP 60 to BOTTOM 760 a height of 700. Stored
    // values describe the outer frame, hence frameGeometry().
    QTRY_COMPARE(shown.window->frameGeometry(), QRect(50, 60, 1100, 700));
    shown.window->move(40, 30);
    // Moving takes effect with a delay, and closing stores the current place, so the test waits
    // before it closes. The size is kept: 40 + 1100 = 1140 and 30 + 700 = 730.
    QTRY_COMPARE(shown.window->frameGeometry().topLeft(), QPoint(40, 30));
    QVERIFY(shown.window->close());
    QVERIFY(shown.fixture.Config().find("TOP=30\nBOTTOM=730\nLEFT=40\nRIGHT=1140\n") !=
            std::string::npos);
  }

  void MaximisedMarkerOpensMaximisedAndMinimisedStoresNothing() {
    ShownWindow shown("[WINDOW]\nTOP=1\nBOTTOM=1\nLEFT=1\nRIGHT=1\n");
    QTRY_VERIFY(shown.window->isMaximized());
    // Minimised directly from maximised, so that closing would overwrite the marker if it stored a
    // placement here.
    shown.window->showMinimized();
    QTRY_VERIFY(shown.window->isMinimized());
    QVERIFY(shown.window->close());
    QVERIFY(shown.fixture.Config().find("TOP=1\nBOTTOM=1\nLEFT=1\nRIGHT=1\n") != std::string::npos);
  }

  // A second start's request brings a minimised or maximised window back to
  // its normal state.
  void ShowRequestRestoresTheWindow() {
    ShownWindow shown;
    TempFolder runtime("tavolin-socket");
    // A socket in a temporary folder keeps the test apart from a running instance.
    const std::string socket_path = runtime.Slash() + "tavolin.sock";
    ShowWindowListener listener;
    QVERIFY(listener.Listen(socket_path));
    connect(&listener, &ShowWindowListener::showRequested, shown.window.get(),
            &CMain::BringToFront);

    shown.window->showMinimized();
    QTRY_VERIFY(shown.window->isMinimized());
    // The request is handed over through the socket and handled by the event loop, so the effect
    // has to be waited for.
    QVERIFY(SendShowUiRequest(socket_path));
    QTRY_VERIFY(!shown.window->isMinimized());
    QVERIFY(shown.window->isVisible());

    shown.window->showMaximized();
    QTRY_VERIFY(shown.window->isMaximized());
    QVERIFY(SendShowUiRequest(socket_path));
    QTRY_VERIFY(!shown.window->isMaximized());
  }

  // A double click on a project file while the window is open: the window
  // asks about its unsaved changes as Open does, and opens the file only
  // when the user lets it.
  void SecondStartOpensItsProjectFileAfterAsking() {
    ShownWindow shown;
    WindowFixture& fixture = shown.fixture;
    TempFolder runtime("tavolin-socket");
    const std::string socket_path = runtime.Slash() + "tavolin.sock";
    ShowWindowListener listener;
    QVERIFY(listener.Listen(socket_path));
    // Connects requests with a file name as well as plain ones, where the previous test connected
    // the plain signal alone.
    ConnectSecondStarts(listener, *shown.window);
    CProject saved;
    // Fills the new project with its defaults before the title and the path are set.
    ResetProject(saved, fixture.lang);
    saved.TEXT_MAINTITLE = "From the second start";
    saved.FilePath = runtime.Slash() + "holiday plans.kelo";
    QVERIFY(SaveProject(saved));
    fixture.settings.Project.TEXT_MAINTITLE = "Unsaved work";
    fixture.settings.Project.Saved = 0;

    // The answer is queued before the request is sent, because the question comes up while the
    // event loop handles it. Cancel must leave the unsaved project untouched.
    fixture.services.answers.push_back(Answer::kCancel);
    QVERIFY(SendShowUiRequest(socket_path, saved.FilePath));
    QTRY_COMPARE(fixture.services.CallsOf(Kind::kYesNoCancel).size(), size_t{1});
    const auto asked = fixture.services.CallsOf(Kind::kYesNoCancel);
    QCOMPARE(asked[0].caption, fixture.lang.Text(11));
    QCOMPARE(asked[0].text, fixture.lang.Text(211));
    QCOMPARE(fixture.settings.Project.TEXT_MAINTITLE, std::string("Unsaved work"));

    // The same request again, now answered with No: the changes are given up and the file is
    // opened.
    fixture.services.answers.push_back(Answer::kNo);
    QVERIFY(SendShowUiRequest(socket_path, saved.FilePath));
    QTRY_COMPARE(fixture.settings.Project.TEXT_MAINTITLE, std::string("From the second start"));
    QCOMPARE(fixture.settings.Project.FilePath, saved.FilePath);
    QVERIFY(shown.window->windowTitle().contains("holiday plans.kelo"));
    QCOMPARE(fixture.services.unanswered, 0);

    // A plain second start only shows the window.
    const size_t calls = fixture.services.calls.size();
    // The spy starts at zero here, so the two earlier requests are not counted.
    QSignalSpy shows(&listener, &ShowWindowListener::showRequested);
    QVERIFY(SendShowUiRequest(socket_path));
    QTRY_COMPARE(shows.count(), 1);
    // That nothing happens cannot be waited for as a condition, so a question gets 50 ms to turn
    // up.
    QTest::qWait(50);
    QCOMPARE(fixture.services.calls.size(), calls);
  }

  void StaleSocketIsReplacedAndOnlyTheRequestCounts() {
    TempFolder runtime("tavolin-socket");
    const std::string socket_path = runtime.Slash() + "tavolin.sock";
    LeaveStaleSocket(socket_path);
    ShowWindowListener listener;
    QSignalSpy requests(&listener, &ShowWindowListener::showRequested);
    // Listening succeeds only if the file left behind, which no process serves, is replaced.
    QVERIFY2(listener.Listen(socket_path), qPrintable(listener.ErrorText()));

    QLocalSocket other;
    // This client connects first and sends a foreign line, then stays connected. It must neither
    // count as a request nor block the real one.
    other.connectToServer(QString::fromStdString(socket_path));
    QVERIFY(other.waitForConnected(2000));
    other.write("SOMETHING ELSE\n");
    other.flush();
    // Sent before the event loop ran, as a second start during the first
    // seconds does: answered once it runs.
    QVERIFY(SendShowUiRequest(socket_path));
    QTRY_COMPARE(requests.count(), 1);
    // Gives the foreign line time to be counted by mistake.
    QTest::qWait(100);
    QCOMPARE(requests.count(), 1);
  }

  // The check runs on a worker: the window is there first, the notice when
  // the answer arrives.
  void UpdateNoticeComesAfterTheWindow() {
    ShownWindow shown;
    WindowFixture& fixture = shown.fixture;
    // The gate holds the fetch back until the test opens it. A shared_future is used because the
    // function object that captures it may be copied, which a plain future does not allow.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    StartupUpdateNotice notice(fixture.settings, fixture.lang, fixture.services, nullptr,
                               [opened](const StartupUpdateCheck&) {
                                 opened.wait();
                                 return UpdateInfo{3, 5, 0, 1, 2026};
                               });
    QSignalSpy answered(&notice, &StartupUpdateNotice::answered);
    fixture.services.answers.push_back(Answer::kYes);
    notice.Start({});
    // The event loop runs while the worker is still waiting at the gate: the window is visible and
    // nothing has been asked.
    QTest::qWait(50);
    QVERIFY(shown.window->isVisible());
    QVERIFY(fixture.services.calls.empty());
    // Version 3.5 is newer than the 3.4 in the window title, so the notice asks, and the queued
    // Yes opens the address.
    gate->set_value();
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(fixture.settings.Update.V, 3);
    const auto& calls = fixture.services.calls;
    QCOMPARE(calls.size(), size_t{2});
    QCOMPARE(calls[0].kind, Kind::kYesNo);
    QCOMPARE(calls[0].caption, fixture.lang.Text(40));
    QCOMPARE(calls[0].text, fixture.lang.Text(41));
    QCOMPARE(calls[1].kind, Kind::kOpenAddress);
    QCOMPARE(calls[1].text, fixture.lang.Text(31));
  }

  // Switched off, nothing goes online; switched on, an older version gives no notice.
  void NoNoticeWhenSwitchedOffOrNotNewer() {
    // The first row offers a far newer version but is switched off; the second is switched on but
    // offers 3.4, the running version. Each row thus has one reason alone for giving no notice.
    for (const auto& [autoupdate, info] : {std::pair{uint8_t{0}, UpdateInfo{9, 0, 0, 1, 2030}},
                                           std::pair{uint8_t{1}, UpdateInfo{3, 4, 0, 1, 2020}}}) {
      WindowFixture fixture;
      fixture.settings.AUTOUPDATE = autoupdate;
      // The fetch runs on a worker thread while the test reads the count, hence the atomic. Shared
      // ownership keeps it alive for the function object.
      auto fetched = std::make_shared<std::atomic<int>>(0);
      StartupUpdateNotice notice(fixture.settings, fixture.lang, fixture.services, nullptr,
                                 [info, fetched](const StartupUpdateCheck&) {
                                   ++*fetched;
                                   return info;
                                 });
      QSignalSpy answered(&notice, &StartupUpdateNotice::answered);
      notice.Start({});
      QTRY_COMPARE(answered.count(), 1);
      // The setting doubles as the expected count: 0 means no fetch, 1 means one.
      QCOMPARE(fetched->load(), int{autoupdate});
      // Update.V stays at -1 when nothing was fetched. A fetched version is noted even when it is
      // not newer.
      QCOMPARE(fixture.settings.Update.V, autoupdate == 1 ? info.V : -1);
      QVERIFY(fixture.services.calls.empty());
    }
  }

  // The first window start asks once whether to look for new versions, No
  // being the default; the answer is stored, and only a Yes goes online.
  void FirstStartAsksOnceWhetherToLookForNewVersions() {
    const struct {
      bool ask;
      std::optional<Answer> answer;  // nothing: the box is closed
      const char* stored;
      int fetches;
    } cases[] = {
        {true, std::nullopt, "AUTOUPDATE=0", 0},
        {true, Answer::kNo, "AUTOUPDATE=0", 0},
        {true, Answer::kYes, "AUTOUPDATE=1", 1},
        {false, std::nullopt, nullptr, 0},  // answered at an earlier start (0)
    };
    for (const auto& c : cases) {
      WindowFixture fixture;
      fixture.settings.AUTOUPDATE = 0;
      // With no answer queued the box counts as closed, which has to be stored as a No.
      if (c.answer) fixture.services.answers.push_back(*c.answer);
      auto fetched = std::make_shared<std::atomic<int>>(0);
      StartupUpdateNotice notice(fixture.settings, fixture.lang, fixture.services, nullptr,
                                 [fetched](const StartupUpdateCheck&) {
                                   ++*fetched;
                                   return UpdateInfo{};
                                 });
      QSignalSpy answered(&notice, &StartupUpdateNotice::answered);
      // The signal answered comes in all four cases, also when nothing is fetched, so it can be
      // waited for in each of them.
      notice.AskOnceThenStart({}, c.ask);
      QTRY_COMPARE(answered.count(), 1);
      QCOMPARE(fetched->load(), c.fetches);
      const auto asked = fixture.services.CallsOf(Kind::kYesNo);
      // The empty UpdateInfo brings no update notice after a Yes, so the one yes-no question is
      // the one about looking for versions.
      QCOMPARE(asked.size(), size_t{c.ask ? 1u : 0u});
      if (c.ask) {
        QCOMPARE(asked[0].caption, fixture.lang.Text(715));
        // The question has to name the address that would be contacted.
        QVERIFY(asked[0].text.find(fixture.settings.UPDATEURL) != std::string::npos);
        QCOMPARE(asked[0].default_answer, Answer::kNo);
        QVERIFY(fixture.Config().find(c.stored) != std::string::npos);
      } else {
        // A start that does not ask must not write the setting either; the row's stored is null
        // and is not used.
        QCOMPARE(fixture.Config(), std::string());
      }
    }
  }

  // A German run gets Qt's own buttons in German.
  void GermanRunTranslatesQtsButtons() {
    // Language 0 installs nothing and reports false; 1 is German.
    QVERIFY(!InstallQtTranslation(*qApp, 0));
    QVERIFY(InstallQtTranslation(*qApp, 1));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    // Translators belong to the application object, which all tests share. Left in place, they
    // would turn the standard buttons of later tests German.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      translator->deleteLater();
    }
  }

  // The window may be gone before a slow server answers; the answer is dropped.
  void AnswerAfterTheWindowWentIsDropped() {
    WindowFixture fixture;
    // The first promise holds the worker back, the second reports that it has passed the gate.
    // Both are shared, so the worker can use them after the notice is gone.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    auto done = std::make_shared<std::promise<void>>();
    {
      // The inner block ends the notice's life while its fetch is still waiting. Its destructor
      // must not wait for the worker, or the test would hang, as the gate opens only after the
      // block.
      StartupUpdateNotice notice(fixture.settings, fixture.lang, fixture.services, nullptr,
                                 [opened, done](const StartupUpdateCheck&) {
                                   opened.wait();
                                   done->set_value();
                                   return UpdateInfo{9, 0, 0, 1, 2030};
                                 });
      notice.Start({});
    }
    gate->set_value();
    // The worker sets this just before it returns its result, so the wait below gives a late
    // answer time to arrive and be dropped. Version 9.0 would give a notice if it were not.
    done->get_future().wait();
    QTest::qWait(50);
    QVERIFY(fixture.services.calls.empty());
    QCOMPARE(fixture.settings.Update.V, -1);
  }
};

}  // namespace tavolin

int main(int argc, char** argv) {
  // Qt requires this attribute to be set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tavolin::MainWindowTest test;
  // Returns the number of failed tests, so zero means success for the calling process.
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_qtest.moc"
