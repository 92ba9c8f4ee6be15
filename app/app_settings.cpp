#include "app/app_settings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/settings_file.h"
#include "base/text.h"

namespace tavolin {
namespace {

constexpr std::string_view kProgramFileName = "tabulet";
constexpr std::string_view kDataFolderName = "Vornat Tavolin/";
// A value of config.ini arrives with at most this many characters.
constexpr size_t kMaxValueCharacters = 259;

constexpr std::string_view kMissingLanguageCaption = "Critical Error";
constexpr std::string_view kMissingLanguageText =
    "Language file not found or damaged.\nPlease re-install the software.";

// Quotes and apostrophes are removed anywhere, white space at the start.
// The running program's path comes from the kernel, unquoted; quotes and
// apostrophes are ordinary characters of a Linux path and stay.
std::string CleanProgramPath(std::string_view path) {
  size_t begin = 0;
  while (begin < path.size() &&
         (path[begin] == ' ' || (path[begin] >= '\t' && path[begin] <= '\r'))) {
    ++begin;
  }
  return std::string(path.substr(begin));
}

// The first `count` characters of UTF-8 text, never splitting a character.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == count) return text.substr(0, i);
  }
  return text;
}

std::string ReadText(const SettingsFile& config, std::string_view section, std::string_view key,
                     std::string_view fallback) {
  const std::string value = config.GetOr(section, key, fallback);
  return Trim(FirstCharacters(value, kMaxValueCharacters));
}

// The documents folder, created when missing, + "Vornat Tavolin/", created too.
// Failures are not reported: config.ini then simply cannot be read or written.
std::string MakeDataFolder(const std::string& documents) {
  if (documents.empty()) return {};
  std::error_code ignored;
  std::filesystem::create_directories(documents, ignored);
  std::string folder = documents;
  if (folder.back() != '/') folder += '/';
  folder += kDataFolderName;
  std::filesystem::create_directory(folder, ignored);
  return folder;
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void ReadConfig(CAppSettings& settings, const SettingsFile& config) {
  const std::optional<std::string> autoupdate = config.Get("CONFIG", "AUTOUPDATE");
  // Never answered: off, so that nothing goes online before the user said yes.
  settings.AUTOUPDATE =
      (autoupdate && ParseLeadingInt(FirstCharacters(*autoupdate, kMaxValueCharacters)) == 1) ? 1
                                                                                              : 0;

  for (auto [key, field] : {std::pair{"MRUSFOLDER", &settings.MRUSFOLDER},
                            std::pair{"MRUOFOLDER", &settings.MRUOFOLDER},
                            std::pair{"MRUPFOLDER", &settings.MRUPFOLDER}}) {
    *field = ReadText(config, "CONFIG", key, "");
    if (field->empty()) *field = settings.DataFolder;
  }

  // An empty value would name the res folder itself and stop every start, and
  // a path would read a file outside it; the default language serves instead.
  settings.LANGFILE = AsciiLower(ReadText(config, "CONFIG", "LANGFILE", "english.lang"));
  if (!IsPlainFileName(settings.LANGFILE)) settings.LANGFILE = "english.lang";
  settings.LanguageId = settings.LANGFILE.find("deutsch.lang") != std::string::npos ? 1 : 0;

  settings.UPDATEURL = ReadText(config, "CONFIG", "UPDATEURL", kDefaultUpdateUrl);
  if (settings.UPDATEURL.empty()) settings.UPDATEURL = kDefaultUpdateUrl;
  if (settings.UPDATEURL.back() != '/') settings.UPDATEURL += '/';
}

bool IsFirstStart(const SettingsFile& config) {
  const std::string top = ReadText(config, "WINDOW", "TOP", "UNK");
  return top.empty() || top == "UNK";
}

void CheckForUpdates(CAppSettings& settings, const CLanguageTable& lang,
                     const StartupUpdateCheck& check, Platform& platform) {
  if (settings.AUTOUPDATE != 1) return;
  settings.Update = RunStartupUpdateCheck(check);
  if (UpdatePrompt* prompt = platform.Prompt()) {
    ShowUpdateNotice(settings.Update, lang.Text(40), lang.Text(41), lang.Text(31), *prompt);
  }
}

}  // namespace

InitResult InitApplication(CAppSettings& settings, CLanguageTable& lang, Platform& platform,
                           UpdateCheckTiming timing) {
  const std::string program_path = CleanProgramPath(platform.ProgramPath());
  const size_t slash = program_path.rfind('/');
  const std::string_view file_name =
      std::string_view(program_path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (slash == std::string::npos || AsciiLower(file_name) != kProgramFileName) {
    return {false, -1, false, {}};
  }
  settings.ProgramFolder = program_path.substr(0, slash + 1);

  settings.DataFolder = MakeDataFolder(platform.DocumentsFolder());
  settings.ConfigPath = settings.DataFolder.empty() ? "" : settings.DataFolder + "config.ini";

  const SettingsFile config =
      settings.ConfigPath.empty()
          ? SettingsFile()
          : SettingsFile::Load(settings.ConfigPath, SettingsFile::Encoding::kUtf8);
  ReadConfig(settings, config);

  if (!LoadLanguageFile(settings.ProgramFolder + "res/" + settings.LANGFILE, lang)) {
    // Without a window the message goes to standard error, so a scheduled run
    // leaves a trace too.
    platform.ShowError(kMissingLanguageCaption, kMissingLanguageText);
    return {false, 0, true, {}};
  }

  InitResult result;
  result.update_check = {settings.UPDATEURL, settings.LanguageId == 1 ? "DE" : "EN",
                         IsFirstStart(config)};
  result.ask_auto_update = !config.Get("CONFIG", "AUTOUPDATE").has_value();
  if (settings.SilentRun == 0 && timing == UpdateCheckTiming::kDuringInit) {
    CheckForUpdates(settings, lang, result.update_check, platform);
  }
  return result;
}

UpdateInfo RunStartupUpdateCheck(const StartupUpdateCheck& check) {
  UpdateInfo info;
  const auto fetch_start = std::chrono::steady_clock::now();
  FetchUpdateInfo(check.update_url, kProductCode, info);
  const auto fetch_time = std::chrono::steady_clock::now() - fetch_start;
  if (check.first_start) {
    // Both requests share one time limit, so an unreachable server delays a
    // start by no more than the limit of one request.
    HttpOptions options;
    options.total_timeout -= std::chrono::duration_cast<std::chrono::milliseconds>(fetch_time);
    options.connect_timeout = std::min(options.connect_timeout, options.total_timeout);
    if (options.total_timeout.count() > 0) {
      SendFirstStartRequest(check.update_url, kProductCode, check.language_code, options);
    }
  }
  return info;
}

std::string UpdateWindowTitle(CAppSettings& settings, const CLanguageTable& lang) {
  CProject& project = settings.Project;
  if (project.FileName.empty()) project.FileName = lang.Text(0);
  std::string title =
      std::string(kProductName) + " " + kProductVersionText + " - " + project.FileName;
  if (project.Saved == 0) title += " *";
  return title;
}

}  // namespace tavolin
