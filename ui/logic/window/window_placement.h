// Restoring and storing the main window's placement in config.ini, and the
// other keys the window writes there. Pure functions over SettingsFile, so
// every rule is tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings_file.h"
#include "ui/logic/window/pixel_rect.h"

namespace tavolin {

struct CAppSettings;

struct ScreenGeometry {
  int32_t primary_width = 0;  // size of the primary screen
  int32_t primary_height = 0;
  std::vector<PixelRect> available;  // each screen's area not taken by panels
};

struct WindowPlacement {
  PixelRect rect;          // outer rectangle, frame included
  bool maximised = false;  // shown maximised over `rect`
};

// The rectangle of a first start: 100, 25 to min(width - 100, 1350), height - 50.
PixelRect DefaultWindowRect(int32_t screen_width, int32_t screen_height);

// LEFT, TOP, RIGHT, BOTTOM of `section`, each 0 when missing.
PixelRect ReadStoredPlacement(const SettingsFile& config, std::string_view section);

// Where the window opens. 1,1,1,1 means maximised (over the default
// rectangle). A stored rectangle is used only when it is at least
// min_width x min_height and its top edge lies on one of the screens, so the
// title bar can be reached; screens left of or above the primary one have
// negative coordinates and count like any other. Anything else, absurd values
// included, gives the default rectangle.
WindowPlacement ChooseWindowPlacement(const PixelRect& stored, const ScreenGeometry& screens,
                                      int32_t min_width, int32_t min_height);

// What closing the window stores: nothing while it is hidden or minimised,
// 1,1,1,1 while maximised, else its outer rectangle.
std::optional<PixelRect> PlacementToStore(bool visible, bool minimised, bool maximised,
                                          const PixelRect& outer);

// Writes TOP, BOTTOM, LEFT, RIGHT in this order.
void WriteStoredPlacement(SettingsFile& config, std::string_view section, const PixelRect& rect);
// Writes MRUSFOLDER, MRUOFOLDER, MRUPFOLDER in this order into CONFIG.
void WriteRecentFolders(SettingsFile& config, const CAppSettings& settings);

// The close procedure's writes: the placement into WINDOW (when there is one
// to store), then the recent folders, in one rewrite of config.ini. False
// when the file could not be written.
bool StoreWindowState(const CAppSettings& settings, const std::optional<PixelRect>& placement);

// One key of CONFIG, written at once (the Options dialog's writes).
bool StoreConfigValue(const CAppSettings& settings, std::string_view key, std::string_view value);

// The language file a choice of the Options dialog names: the item's text
// trimmed, lower-cased, + ".lang" ("Deutsch" -> "deutsch.lang").
std::string LanguageFileForChoice(std::string_view item_text);

// True when ProgramFolder/res/<file_name> can be opened as a file; a
// language that is not installed must never be written to config.ini, since
// the next start would end at once.
bool LanguageFileInstalled(const CAppSettings& settings, std::string_view file_name);

}  // namespace tavolin
