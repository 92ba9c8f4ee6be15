// Takes pictures of the window for the documentation: run under a real X
// server (scripts/screenshots uses Xvfb), since the web view paints only
// there. Every picture is taken once the settings page has loaded, received
// its values and painted them, never after a fixed time.
// Usage: window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE PREFIX
//          the main window, a button under the pointer, the band, the Options
//          dialog, the questions around a run and the run dialog's phase
//        window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE NAME PROJECT WxH
//          the window of that size with the project loaded: NAME.png
#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineScript>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "listing/file_system.h"
#include "listing/output/output_folder_lock.h"
#include "project/project_file.h"
#include "ui/command_dispatch.h"
#include "ui/web/html_view.h"
#include "ui/logic/settings/command_rules.h"
#include "ui/logic/files/project_files.h"
#include "ui/main_window.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/band/picture_button.h"
#include "ui/qt_ui_services.h"
#include "ui/dialogs/run_dialog.h"
#include "ui/dialogs/text_prompt.h"
#include "ui/dialogs/update_notice.h"

namespace {

using namespace tavolin;

QPixmap Grab(QWidget& widget, const QRect& area = {}) {
  return area.isEmpty() ? widget.screen()->grabWindow(widget.winId())
                        : widget.screen()->grabWindow(widget.winId(), area.x(), area.y(),
                                                      area.width(), area.height());
}

// What the screen shows inside the widget's frame, web content included;
// `area` in widget coordinates, the whole widget when empty.
bool Save(QWidget& widget, const QString& path, const QRect& area = {}) {
  QTest::qWait(300);
  if (!Grab(widget, area).save(path)) {
    std::fprintf(stderr, "window_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// True when the area shows more than its background: the page has painted.
bool ShowsContent(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  qsizetype differing = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) differing += image.pixel(x, y) != background;
  }
  return differing * 400 > qsizetype(image.width()) * image.height();  // > 1 % of the samples
}

// Waits until the settings page has loaded and shows the project's values on
// screen. False after 60 s.
bool WaitForPage(CMain& window, QSignalSpy& values_written) {
  if (values_written.isEmpty() && !values_written.wait(60000)) return false;
  const QRect page = window.View()->geometry();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60000) {
    QTest::qWait(200);
    if (ShowsContent(Grab(window, page).toImage())) {
      QTest::qWait(300);  // the frame after the first one with content
      return true;
    }
  }
  return false;
}

// The next modal box (a question or message of the window, opened through
// the real services) is shot once shown, then closed as the Escape key would.
void ShootNextModal(const QString& path, bool& ok) {
  QTimer::singleShot(800, [path, &ok] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      std::fprintf(stderr, "window_screenshots: no box for %s\n", qPrintable(path));
      ok = false;
      return;
    }
    ok = Save(*box, path) && ok;
    box->close();
  });
}

// The disk, with every folder read held until the picture is taken, so the
// run dialog shows its phase.
class HeldFileSystem final : public FileSystem {
 public:
  std::atomic<bool> held{true};
  FolderHandle OpenFolder(const std::string& path) override { return real_.OpenFolder(path); }
  FolderHandle OpenSubfolder(FolderHandle parent, std::string_view name) override {
    return real_.OpenSubfolder(parent, name);
  }
  void CloseFolder(FolderHandle folder) override { real_.CloseFolder(folder); }
  bool ReadFolder(FolderHandle folder, FolderIdentity& identity,
                  const FolderVisitor& visit) override {
    while (held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return real_.ReadFolder(folder, identity, visit);
  }
  bool IdentityOf(const std::string& path, FolderIdentity& identity) override {
    return real_.IdentityOf(path, identity);
  }

 private:
  RealFileSystem real_;
};

// The questions and messages around a run, and the run dialog during its scan.
bool ShootRunPictures(CMain& window, CAppSettings& settings, const CLanguageTable& lang,
                      QtUiServices& services, const QString& out) {
  namespace fs = std::filesystem;
  bool ok = true;
  const fs::path work = fs::temp_directory_path() / "tavolin-window-shots";
  fs::remove_all(work);
  fs::create_directories(work / "Photos");
  std::ofstream(work / "Photos" / "beach.jpg") << "x";
  settings.Project.SOURCE_FOLDER = (work / "Photos").string() + "/";
  settings.Project.OUTPUT_FOLDER = (work / "public" / "photos").string() + "/";
  settings.Project.OUTPUT_TITLE = "index";
  settings.Project.OUTPUT_EXT = ".html";

  // The first window start's question; closing it answers No.
  StartupUpdateNotice notice(settings, lang, services);
  ShootNextModal(out + "-first-start.png", ok);
  notice.AskOnceThenStart({}, true);

  HeldFileSystem disk;
  CWorkDialog dialog(settings, lang, services, disk, window.Fonts().TextFont, &window);
  dialog.show();
  QTest::qWaitForWindowExposed(&dialog);
  auto* start = dialog.findChild<QPushButton*>("c1007");
  ShootNextModal(out + "-create-folder.png", ok);
  start->click();  // the output folder is missing: the question, answered No

  fs::create_directories(work / "public" / "photos");
  {
    const OutputFolderLock other_writer(settings.Project.OUTPUT_FOLDER);
    ShootNextModal(out + "-folder-busy.png", ok);
    start->click();
  }
  start->click();
  QTest::qWait(600);
  ok = Save(dialog, out + "-run-phase.png") && ok;
  dialog.reject();  // cancelled: the run ends without opening a browser
  disk.held = false;
  ok = QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 10000) && ok;
  fs::remove_all(work);
  return ok;
}

// Runs `open` (which shows something modal or a popup and waits for it) and
// saves a picture of what it showed, then closes it.
bool WhileOpen(const std::function<void()>& open, const QString& path) {
  bool ok = false;
  QTimer::singleShot(600, [&] {
    QWidget* shown = QApplication::activePopupWidget();
    if (shown == nullptr) shown = QApplication::activeModalWidget();
    if (shown == nullptr) return;
    ok = Save(*shown, path);
    if (auto* menu = qobject_cast<QMenu*>(shown)) {
      menu->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(shown)) {
      dialog->reject();
    }
  });
  open();
  return ok;
}

// The page scrolled so that the element `id` stands near the top.
void ScrollPageTo(CMain& window, const char* id) {
  window.View()->page()->runJavaScript(
      QString("document.getElementById('%1').scrollIntoView({block: 'start'});").arg(id),
      QWebEngineScript::ApplicationWorld);
  QTest::qWait(500);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fputs(
        "usage: window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE PREFIX\n"
        "       window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE NAME PROJECT WxH\n",
        stderr);
    return 1;
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const std::string program_folder = std::string(argv[1]) + "/";
  const QString out = QString(argv[2]) + "/" + argv[4];

  CAppSettings settings;
  CLanguageTable lang;
  settings.ProgramFolder = program_folder;
  settings.LANGFILE = argv[3];
  settings.LanguageId = settings.LANGFILE.find("deutsch.lang") != std::string::npos ? 1 : 0;
  settings.AUTOUPDATE = 1;
  if (!LoadLanguageFile(program_folder + "res/" + settings.LANGFILE, lang)) {
    std::fprintf(stderr, "window_screenshots: no language file in %s/res\n", argv[1]);
    return 1;
  }
  QTranslator translator;
  if (settings.LanguageId == 1 &&
      translator.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&translator);
  }
  ResetProject(settings.Project, lang);
  QSize size(1100, 620);
  if (argc == 7) {
    const std::string project = argv[5];
    if (!LoadProject(settings.Project, lang, project, FileNameOfPath(project))) {
      std::fprintf(stderr, "window_screenshots: cannot read the project %s\n", argv[5]);
      return 1;
    }
    const QStringList wh = QString(argv[6]).split('x');
    size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
  }

  QtUiServices services;
  CMain window(settings, lang, services);
  QSignalSpy values_written(window.View(), &CExplorer1::valuesWritten);
  window.move(0, 0);
  window.resize(size);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window) || !WaitForPage(window, values_written)) {
    std::fputs("window_screenshots: the settings page did not paint\n", stderr);
    return 1;
  }
  window.RefreshTitle();
  if (argc == 7) return Save(window, out + ".png") ? 0 : 1;
  bool ok = Save(window, out + "-main.png");

  // The pointer over one button: its hover picture.
  auto* options = window.findChild<CStaticMenu*>("button_options");
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(options, &enter);
  ok = Save(window, out + "-hover.png") && ok;
  ok = Save(window, out + "-band.png", QRect(0, 0, 620, 82)) && ok;

  COptionsDialog dialog(settings, lang, services, window.Fonts(), &window);
  dialog.show();
  QTest::qWaitForWindowExposed(&dialog);
  ok = Save(dialog, out + "-options.png") && ok;
  dialog.close();

  // The keyboard focus on a band button: its frame.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(options, &leave);
  window.activateWindow();
  window.findChild<CStaticMenu*>("button_run")->setFocus(Qt::TabFocusReason);
  ok = Save(window, out + "-band-focus.png", QRect(0, 0, 620, 82)) && ok;

  // Colour values with their swatches, and the menu of a setting's values.
  settings.Project.CSS_LINKCOLOR = "steelblue";
  settings.Project.CSS_GRIDNTH = "#F6F8FA";
  window.ShowProjectValues();
  ScrollPageTo(window, "BACKCOLOR");
  ok = Save(window, out + "-swatches.png", QRect(0, 82, 1100, 400)) && ok;
  QCursor::setPos(window.mapToGlobal(QPoint(900, 300)));
  ok = WhileOpen([&] { window.Commands()->RunCommandLink("sortfiles"); }, out + "-menu.png") && ok;

  // A prompt with the row's hint, a colour prompt, and a refusal that teaches.
  ok = WhileOpen([&] { window.Commands()->RunCommandLink("wsize"); }, out + "-prompt.png") && ok;
  ok = WhileOpen([&] { window.Commands()->RunCommandLink("linkcolor"); },
                 out + "-colour-prompt.png") &&
       ok;
  const auto refusal = CheckTextAnswer("wsize", "abc", lang);
  if (refusal) {
    QMessageBox box(QMessageBox::Information, QString::fromStdString(refusal->caption),
                    QString::fromStdString(refusal->message), QMessageBox::Ok, &window);
    box.show();
    QTest::qWaitForWindowExposed(&box);
    ok = Save(box, out + "-refusal.png") && ok;
  }

  services.SetParent(&window);
  ok = ShootRunPictures(window, settings, lang, services, out) && ok;
  return ok ? 0 : 1;
}
