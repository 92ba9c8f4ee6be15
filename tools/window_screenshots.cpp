// Takes pictures of the window for the documentation: run under a real X
// server (scripts/screenshots uses Xvfb), since the web view paints only
// there. Usage: window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE PREFIX
#include <QApplication>
#include <QEnterEvent>
#include <QLibraryInfo>
#include <QScreen>
#include <QTest>
#include <QTranslator>

#include <cstdio>
#include <string>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "ui/html_view.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/picture_button.h"
#include "ui/qt_ui_services.h"

namespace {

using namespace tavolin;

// What the screen shows inside the widget's frame, web content included;
// `area` in widget coordinates, the whole widget when empty.
bool Save(QWidget& widget, const QString& path, const QRect& area = {}) {
  QTest::qWait(300);
  const QPixmap picture =
      area.isEmpty() ? widget.screen()->grabWindow(widget.winId())
                     : widget.screen()->grabWindow(widget.winId(), area.x(), area.y(),
                                                   area.width(), area.height());
  if (!picture.save(path)) {
    std::fprintf(stderr, "window_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: window_screenshots PROGRAM_FOLDER OUTPUT_FOLDER LANGUAGE_FILE PREFIX\n",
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

  QtUiServices services;
  CMain window(settings, lang, services);
  window.move(0, 0);
  window.resize(1100, 620);
  window.show();
  QTest::qWaitForWindowExposed(&window);
  QTest::qWait(1500);  // the view's first page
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
  return ok ? 0 : 1;
}
