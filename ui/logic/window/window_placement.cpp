/*
 * Turns four numbers kept in config.ini into the rectangle the window opens with, and writes them
 * back when it closes. On the way in, ReadStoredPlacement parses the values and
 * ChooseWindowPlacement swaps unusable ones for the default rectangle. On the way out,
 * PlacementToStore decides what is worth keeping and StoreWindowState writes it. Both directions
 * share 1,1,1,1 as the sign for maximised.
 */
#include "ui/logic/window/window_placement.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/app_settings.h"
#include "base/text.h"

namespace tavolin {
namespace {

// X11 carries positions and sizes as 16-bit values; beyond them a stored
// value cannot come from a real window.
constexpr int64_t kLargestCoordinate = 32767;

// This rectangle has no width or height, so the outer rectangle of a real window does not collide
// with it.
bool IsMaximisedMarker(const PixelRect& r) {
  return r.left == 1 && r.top == 1 && r.right == 1 && r.bottom == 1;
}

bool WithinCoordinateRange(const PixelRect& r) {
  for (const int64_t v : {int64_t{r.left}, int64_t{r.top}, int64_t{r.right}, int64_t{r.bottom}}) {
    if (v < -kLargestCoordinate || v > kLargestCoordinate) return false;
  }
  return true;
}

// Some point of the top edge lies on the screen.
bool TopEdgeOnScreen(const PixelRect& r, const PixelRect& screen) {
  // The right and bottom edges are exclusive. On a screen from 0 to 1920 a window whose left is
  // 1919 still counts, one whose left is 1920 does not.
  return r.top >= screen.top && r.top < screen.bottom && r.left < screen.right &&
         r.right > screen.left;
}

SettingsFile LoadConfig(const CAppSettings& settings) {
  return SettingsFile::Load(settings.ConfigPath, SettingsFile::Encoding::kUtf8);
}

}  // namespace

PixelRect DefaultWindowRect(int32_t screen_width, int32_t screen_height) {
  // For 1920 x 1080 this gives 100, 25, 1350, 1030; on a screen 1280 wide the right edge is
  // min(1230, 1400) - 50 = 1180.
  return {100, 25, std::min(screen_width - 50, 1400) - 50, screen_height - 50};
}

PixelRect ReadStoredPlacement(const SettingsFile& config, std::string_view section) {
  const auto read = [&](std::string_view key) {
    return ParseLeadingInt(config.GetOr(section, key, "0"));
  };
  return {read("LEFT"), read("TOP"), read("RIGHT"), read("BOTTOM")};
}

WindowPlacement ChooseWindowPlacement(const PixelRect& stored, const ScreenGeometry& screens,
                                      int32_t min_width, int32_t min_height) {
  const PixelRect fallback = DefaultWindowRect(screens.primary_width, screens.primary_height);
  // Has to come before the size test: the marker's width is 0, so that test would return the
  // default rectangle without the maximised flag.
  if (IsMaximisedMarker(stored)) return {fallback, true};
  if (!WithinCoordinateRange(stored)) return {fallback, false};
  if (stored.Width() < min_width || stored.Height() < min_height) return {fallback, false};
  const bool reachable =
      std::any_of(screens.available.begin(), screens.available.end(),
                  [&](const PixelRect& s) { return TopEdgeOnScreen(stored, s); });
  if (!reachable) return {fallback, false};
  return {stored, false};
}

std::optional<PixelRect> PlacementToStore(bool visible, bool minimised, bool maximised,
                                          const PixelRect& outer) {
  // Tested before maximised, since a minimised window can carry both states. With no value,
  // StoreWindowState leaves the four placement keys unset.
  if (!visible || minimised) return std::nullopt;
  if (maximised) return PixelRect{1, 1, 1, 1};
  return outer;
}

void WriteStoredPlacement(SettingsFile& config, std::string_view section, const PixelRect& rect) {
  config.Set(section, "TOP", std::to_string(rect.top));
  config.Set(section, "BOTTOM", std::to_string(rect.bottom));
  config.Set(section, "LEFT", std::to_string(rect.left));
  config.Set(section, "RIGHT", std::to_string(rect.right));
}

void WriteRecentFolders(SettingsFile& config, const CAppSettings& settings) {
  config.Set("CONFIG", "MRUSFOLDER", settings.MRUSFOLDER);
  config.Set("CONFIG", "MRUOFOLDER", settings.MRUOFOLDER);
  config.Set("CONFIG", "MRUPFOLDER", settings.MRUPFOLDER);
}

bool StoreWindowState(const CAppSettings& settings, const std::optional<PixelRect>& placement) {
  if (settings.ConfigPath.empty()) return false;
  // Loaded afresh for each write, so that values StoreConfigValue saved earlier in the session are
  // not overwritten with old ones.
  SettingsFile config = LoadConfig(settings);
  if (placement) WriteStoredPlacement(config, "WINDOW", *placement);
  WriteRecentFolders(config, settings);
  return config.Save();
}

bool StoreConfigValue(const CAppSettings& settings, std::string_view key, std::string_view value) {
  if (settings.ConfigPath.empty()) return false;
  SettingsFile config = LoadConfig(settings);
  config.Set("CONFIG", key, value);
  return config.Save();
}

std::string LanguageFileForChoice(std::string_view item_text) {
  return AsciiLower(TrimView(item_text)) + ".lang";
}

bool LanguageFileInstalled(const CAppSettings& settings, std::string_view file_name) {
  // Refusing a slash keeps the lookup directly inside res/.
  if (settings.ProgramFolder.empty() || file_name.empty() ||
      file_name.find('/') != std::string_view::npos) {
    return false;
  }
  // ProgramFolder is joined without a separator, so it must end in a slash.
  const std::string path = settings.ProgramFolder + "res/" + std::string(file_name);
  struct stat info {};
  // A directory of that name exists too, so existence alone is not enough; the open below then
  // tests read permission.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return std::ifstream(path, std::ios::binary).is_open();
}

}  // namespace tavolin
