// The application-wide record, its initialisation from the program's folders
// and config.ini, and the main window's title.
#pragma once

#include <cstdint>
#include <string>

#include "base/language_table.h"
#include "base/platform.h"
#include "base/update_check.h"
#include "project/project.h"

namespace tavolin {

inline constexpr const char* kProductName = "Vornat Tavolin";
inline constexpr const char* kProductVersionText = "3.4";
inline constexpr const char* kProductCode = "KELO";

// One per process. Folders end with "/".
struct CAppSettings {
  uint8_t AUTOUPDATE = 0;  // 1: look for a new version at a window start (never asked: 0)
  UpdateInfo Update;       // newest published version, fetched at start
  std::string ProgramFolder;
  std::string DataFolder;                     // documents folder + "/Vornat Tavolin/"
  std::string ConfigPath;                     // DataFolder + "config.ini"
  std::string LANGFILE;                       // language file name, lower case
  std::string MRUSFOLDER;                     // last source folder chosen
  std::string MRUOFOLDER;                     // last output folder chosen
  std::string MRUPFOLDER;                     // folder of the last project file opened or saved
  std::string UPDATEURL = kDefaultUpdateUrl;  // vendor server, ends with "/"

  // Last position of the main window.
  int32_t WindowLeft = 0;
  int32_t WindowTop = 0;
  int32_t WindowRight = 0;
  int32_t WindowBottom = 0;
  // Smallest outer size of the main window in pixels.
  int32_t MinWindowWidth = 1000;
  int32_t MinWindowHeight = 570;

  int32_t LanguageId = 0;  // 0 English, 1 German
  uint8_t SilentRun = 0;   // 1 during a run without window
  CProject Project;
};

// What the update check of a window run needs, copied out of the record so that
// it can run on another thread while the window uses the record.
struct StartupUpdateCheck {
  std::string update_url;     // vendor server, ends with "/"
  std::string language_code;  // "EN" or "DE"
  bool first_start = false;   // config.ini has no WINDOW.TOP yet
};

struct InitResult {
  bool proceed = true;  // false: the caller ends the process with exit_code
  int exit_code = 0;
  bool language_missing = false;  // the language file could not be opened
  // config.ini holds no AUTOUPDATE: the window asks once whether to look for
  // new versions, and nothing goes online before the user said yes.
  bool ask_auto_update = false;
  StartupUpdateCheck update_check;
};

// When a window run talks to the vendor server: inside InitApplication, or
// later, by the caller, through RunStartupUpdateCheck (the window does it on a
// worker once it is shown, so that a slow server never delays it).
enum class UpdateCheckTiming { kDuringInit, kByCaller };

// Finds the folders, reads config.ini, loads the language file and, in a
// window run with kDuringInit and AUTOUPDATE 1, checks for updates. A program file not named
// "tabulet" gives {false, -1}; a language file that cannot be opened is
// reported through `platform` (also in a silent run) and gives {false, 0, true}.
InitResult InitApplication(CAppSettings& settings, CLanguageTable& lang, Platform& platform,
                           UpdateCheckTiming timing = UpdateCheckTiming::kDuringInit);

// Fetches the newest version and, on a first start, sends the first-start
// request; both share the time limit of one request. Touches no shared state.
UpdateInfo RunStartupUpdateCheck(const StartupUpdateCheck& check);

// "Vornat Tavolin 3.4 - " + the project's file name, " *" while unsaved. An
// empty file name is first set to language entry 0.
std::string UpdateWindowTitle(CAppSettings& settings, const CLanguageTable& lang);

}  // namespace tavolin
