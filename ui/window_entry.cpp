#include "ui/window_entry.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_settings.h"
#include "app/silent_run.h"
#include "base/instance_lock.h"
#include "base/language_table.h"
#include "base/linux_platform.h"
#include "ui/logic/files/project_files.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/qt_ui_services.h"
#include "ui/show_window_listener.h"
#include "ui/dialogs/update_notice.h"

namespace tavolin {
namespace {

// Start-up's failures are shown as message boxes (and kept on standard
// error); the update notice comes later, from the window.
class WindowPlatform : public LinuxPlatform {
 public:
  explicit WindowPlatform(UiServices& services) : services_(services) {}
  void ShowError(std::string_view caption, std::string_view text) override {
    LinuxPlatform::ShowError(caption, text);
    services_.ShowCritical(caption, text);
  }
  UpdatePrompt* Prompt() override { return nullptr; }

 private:
  UiServices& services_;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Qt's platform for this start is X11 (xcb) and its display answers.
bool X11DisplayReachable() {
  const std::string platform = Environment("QT_QPA_PLATFORM");
  const bool x11 =
      platform.empty() ? !EnvironmentSet("WAYLAND_DISPLAY") : platform.starts_with("xcb");
  if (!x11) return true;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reachable;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/icons/tavolin-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

bool InstallQtTranslation(QCoreApplication& app, int language_id) {
  if (language_id != 1) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  translator->setParent(&app);  // the application owns it from here
  return QCoreApplication::installTranslator(translator.release());
}

void ConnectSecondStarts(ShowWindowListener& listener, CMain& window) {
  QObject::connect(&listener, &ShowWindowListener::showRequested, &window, &CMain::BringToFront);
  QObject::connect(&listener, &ShowWindowListener::openRequested, &window,
                   &CMain::OpenFromSecondStart);
}

int RunWindow(int& argc, char** argv, const WindowRequest& request) {
  // Qt would abort with a page of plugin messages instead.
  if (!X11DisplayReachable()) {
    std::fprintf(stderr, "tabulet: cannot connect to the display %s\n",
                 Environment("DISPLAY").c_str());
    return kExitNoDisplay;
  }
  // The web view shares OpenGL contexts; this must be set before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(kProductName);
  QApplication::setDesktopFileName("tavolin");
  QApplication::setWindowIcon(ApplicationIcon());

  // Listening first: a second start during the first seconds is then
  // answered once the window is there, instead of being turned away.
  ShowWindowListener listener;
  if (!listener.Listen(ShowUiSocketPath(request.lock_path))) {
    std::fprintf(stderr, "tabulet: a second start cannot reach this window: %s\n",
                 FromQt(listener.ErrorText()).c_str());
  }

  QtUiServices services;
  WindowPlatform platform(services);
  CAppSettings settings;
  CLanguageTable lang;
  const InitResult init = InitApplication(settings, lang, platform, UpdateCheckTiming::kByCaller);
  if (!init.proceed) {
    return init.language_missing ? kExitLanguageMissing : init.exit_code;
  }
  InstallQtTranslation(app, settings.LanguageId);

  ResetProject(settings.Project, lang);
  const std::string project_problem = OpenProjectArgument(settings, lang, request.project_path);

  CMain window(settings, lang, services);
  services.SetParent(&window);
  ConnectSecondStarts(listener, window);

  StartupUpdateNotice notice(settings, lang, services);
  QObject::connect(&window, &CMain::firstShown, &window, [&] {
    if (!project_problem.empty()) services.ShowCritical(lang.Text(11), project_problem);
    notice.AskOnceThenStart(init.update_check, init.ask_auto_update);
  });
  window.ShowPlaced();
  return QApplication::exec();
}

}  // namespace tavolin

