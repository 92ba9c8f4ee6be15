// What every window test needs: an initialised application record whose
// config.ini lies in a private temporary folder, the English language table,
// and a recording services object.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "project/project.h"
#include "temp_folder.h"
#include "ui/recording_services.h"

namespace tavolin::testing {

class WindowFixture {
 public:
  WindowFixture() {
    LoadLanguageFile(std::string(TAVOLIN_SOURCE_DIR) + "/res/english.lang", lang);
    settings.ProgramFolder = std::string(TAVOLIN_BINARY_DIR) + "/";
    settings.DataFolder = data_.Slash();
    settings.ConfigPath = data_.Slash() + "config.ini";
    settings.MRUSFOLDER = settings.MRUOFOLDER = settings.MRUPFOLDER = settings.DataFolder;
    settings.LANGFILE = "english.lang";
    settings.AUTOUPDATE = 1;
    ResetProject(settings.Project, lang);
  }

  std::string Config() const {
    std::ifstream file(settings.ConfigPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  void WriteConfig(const std::string& text) const {
    std::ofstream(settings.ConfigPath, std::ios::binary) << text;
  }
  std::string DataFolder() const { return data_.Slash(); }

 private:
  TempFolder data_{"tavolin-window"};

 public:
  CAppSettings settings;
  CLanguageTable lang;
  RecordingServices services;
};

}  // namespace tavolin::testing
