/*
 * Checks the way of a window placement from the config file to the screen and back: reading the
 * stored numbers, choosing a rectangle that fits the screens, deciding what closing stores, and
 * writing it. The write tests compare the whole file byte by byte, so key order, line ends and
 * lines of other origin count. The last test covers the language choice and its installed files.
 */
#include "ui/logic/window/window_placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/app_settings.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// One 1920x1080 primary screen with a 30-pixel panel at the top.
ScreenGeometry OneScreen() { return {1920, 1080, {{0, 30, 1920, 1080}}}; }
// A 1280x1024 screen left of the primary one.
ScreenGeometry ScreenLeftOfPrimary() {
  // The second area has negative x coordinates, so a stored negative LEFT can be valid.
  return {1920, 1080, {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}}};
}

TEST(WindowPlacement, DefaultRectangleFollowsThePrimaryScreen) {
  // The bottom lies 50 above the screen height both times (1030 and 750). The right edge is 1350
  // on the wide screen and 100 short of the width on the narrow one: 1300 - 100 = 1200.
  EXPECT_EQ(DefaultWindowRect(1920, 1080), (PixelRect{100, 25, 1350, 1030}));
  EXPECT_EQ(DefaultWindowRect(1300, 800), (PixelRect{100, 25, 1200, 750}));
}

TEST(WindowPlacement, ChoiceTable) {
  // The default for a 1920x1080 screen, expected wherever the stored rectangle is refused.
  const PixelRect fallback{100, 25, 1350, 1030};
  struct Case {
    const char* what;
    PixelRect stored;
    ScreenGeometry screens;
    PixelRect rect;
    bool maximised;
  };
  // The minimum passed below is 1000 by 570, so from top 30 the bottom 600 just fits and 599 gives
  // 569. The absurd row's width would be 4294967295, more than a 32-bit int holds.
  const Case cases[] = {
      {"first start reads 0,0,0,0", {0, 0, 0, 0}, OneScreen(), fallback, false},
      {"a stored rectangle", {200, 100, 1400, 800}, OneScreen(), {200, 100, 1400, 800}, false},
      {"exactly the minimum size", {0, 30, 1000, 600}, OneScreen(), {0, 30, 1000, 600}, false},
      {"one pixel too narrow", {0, 30, 999, 600}, OneScreen(), fallback, false},
      {"one pixel too low", {0, 30, 1000, 599}, OneScreen(), fallback, false},
      {"right of every screen", {2000, 100, 3200, 800}, OneScreen(), fallback, false},
      {"below every screen", {100, 1100, 1300, 1800}, OneScreen(), fallback, false},
      {"title bar above the screen", {100, -40, 1300, 800}, OneScreen(), fallback, false},
      {"on a screen left of the primary",
       {-1200, 50, -100, 800},
       ScreenLeftOfPrimary(),
       {-1200, 50, -100, 800},
       false},
      {"left of the primary without such a screen",
       {-1200, 50, -100, 800},
       OneScreen(),
       fallback,
       false},
      {"maximised marker", {1, 1, 1, 1}, OneScreen(), fallback, true},
      {"absurd values", {-2147483647 - 1, 5, 2147483647, 2147483647}, OneScreen(), fallback, false},
      {"beyond the coordinate range", {100, 100, 40000, 900}, OneScreen(), fallback, false},
      {"right before left", {1300, 100, 100, 800}, OneScreen(), fallback, false},
      {"no screen at all", {200, 100, 1400, 800}, {1920, 1080, {}}, fallback, false},
  };
  for (const Case& c : cases) {
    const WindowPlacement placement = ChooseWindowPlacement(c.stored, c.screens, 1000, 570);
    EXPECT_EQ(placement.rect, c.rect) << c.what;
    EXPECT_EQ(placement.maximised, c.maximised) << c.what;
  }
}

TEST(WindowPlacement, WhatClosingStores) {
  const PixelRect outer{10, 20, 1210, 820};
  // The second flag outranks the third: with both set nothing is stored. The third alone replaces
  // the rectangle by 1,1,1,1, which ChooseWindowPlacement reads as maximised. Without the first
  // flag nothing is stored either.
  EXPECT_EQ(PlacementToStore(true, false, false, outer), outer);
  EXPECT_EQ(PlacementToStore(true, false, true, outer), (PixelRect{1, 1, 1, 1}));
  EXPECT_EQ(PlacementToStore(true, true, false, outer), std::nullopt);
  EXPECT_EQ(PlacementToStore(true, true, true, outer), std::nullopt);
  EXPECT_EQ(PlacementToStore(false, false, false, outer), std::nullopt);
}

TEST(WindowPlacement, ReadsIntegersLikeTheWindowsReader) {
  // Leading blanks are skipped and reading stops at the first non-digit, so " 12px" gives 12 and
  // "abc" gives 0. A number too large for an int ends at 2147483647.
  const SettingsFile config =
      SettingsFile::Parse("[WINDOW]\r\nLEFT= 12px\r\nTOP=-7\r\nRIGHT=abc\r\nBOTTOM=99999999999\r\n",
                          SettingsFile::Encoding::kUtf8);
  EXPECT_EQ(ReadStoredPlacement(config, "WINDOW"), (PixelRect{12, -7, 0, 2147483647}));
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps \r\n visible to the comparisons. A file that cannot be opened reads as an
  // empty string.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh temporary folder and settings that point into it. No config.ini exists
// until a test calls WriteConfig or a store function creates it.
class ConfigWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.DataFolder = folder_.Slash();
    settings_.ConfigPath = folder_.Slash() + "config.ini";
    // The blank before the slash must survive the writing.
    settings_.MRUSFOLDER = "/src/a b /";
    settings_.MRUOFOLDER = "/out/";
    settings_.MRUPFOLDER = "/projects/";
  }
  void WriteConfig(std::string_view text) {
    std::ofstream(settings_.ConfigPath, std::ios::binary) << text;
  }

  TempFolder folder_{"tavolin-config"};
  CAppSettings settings_;
};

TEST_F(ConfigWrites, CloseWritesPlacementThenRecentFoldersInOrder) {
  // With no file yet, both sections are created with \r\n line ends.
  ASSERT_TRUE(StoreWindowState(settings_, PixelRect{-1200, 50, -100, 800}));
  EXPECT_EQ(ReadAll(settings_.ConfigPath),
            "[WINDOW]\r\nTOP=50\r\nBOTTOM=800\r\nLEFT=-1200\r\nRIGHT=-100\r\n"
            "[CONFIG]\r\nMRUSFOLDER=/src/a b /\r\nMRUOFOLDER=/out/\r\nMRUPFOLDER=/projects/\r\n");
}

TEST_F(ConfigWrites, MinimisedCloseKeepsThePlacementAndForeignLines) {
  // This file uses bare \n, and the added lines must follow it. The new keys go to the end of
  // [CONFIG], before [WINDOW], whose values stay because nullopt stores no placement.
  WriteConfig("; mine\n[CONFIG]\nAUTOUPDATE=0\n[WINDOW]\nTOP=5\nBOTTOM=600\nLEFT=5\nRIGHT=1100\n");
  ASSERT_TRUE(StoreWindowState(settings_, std::nullopt));
  EXPECT_EQ(ReadAll(settings_.ConfigPath),
            "; mine\n[CONFIG]\nAUTOUPDATE=0\nMRUSFOLDER=/src/a b /\nMRUOFOLDER=/out/\n"
            "MRUPFOLDER=/projects/\n[WINDOW]\nTOP=5\nBOTTOM=600\nLEFT=5\nRIGHT=1100\n");
}

TEST_F(ConfigWrites, OptionsWriteOneKey) {
  WriteConfig("[CONFIG]\r\nLANGFILE=deutsch.lang\r\n");
  // A missing key is added at the end of its section, while LANGFILE below is replaced where it
  // stands.
  ASSERT_TRUE(StoreConfigValue(settings_, "AUTOUPDATE", "0"));
  ASSERT_TRUE(StoreConfigValue(settings_, "LANGFILE", "english.lang"));
  EXPECT_EQ(ReadAll(settings_.ConfigPath), "[CONFIG]\r\nLANGFILE=english.lang\r\nAUTOUPDATE=0\r\n");
}

TEST_F(ConfigWrites, WithoutDataFolderNothingIsWritten) {
  // An empty ConfigPath makes both store functions report false.
  settings_.ConfigPath.clear();
  EXPECT_FALSE(StoreWindowState(settings_, PixelRect{1, 1, 1, 1}));
  EXPECT_FALSE(StoreConfigValue(settings_, "AUTOUPDATE", "1"));
}

TEST(OptionsLanguage, ChoiceNamesItsFileAndOnlyInstalledFilesCount) {
  // The blanks around the choice are dropped and the name is put in lower case before .lang is
  // added.
  EXPECT_EQ(LanguageFileForChoice(" Deutsch "), "deutsch.lang");
  EXPECT_EQ(LanguageFileForChoice("English"), "english.lang");

  TempFolder program("tavolin-program");
  // This also creates res, which the next line needs, as ofstream makes no folders.
  std::filesystem::create_directories(program.Slash() + "res/deutsch.lang.d");
  std::ofstream(program.Slash() + "res/english.lang") << "x";
  CAppSettings settings;
  settings.ProgramFolder = program.Slash();
  EXPECT_TRUE(LanguageFileInstalled(settings, "english.lang"));
  EXPECT_FALSE(LanguageFileInstalled(settings, "deutsch.lang"));
  EXPECT_FALSE(LanguageFileInstalled(settings, "deutsch.lang.d"));  // a folder
  // The path leads to a file that exists, so it is refused for its form: a plain file name is
  // wanted.
  EXPECT_FALSE(LanguageFileInstalled(settings, "../res/english.lang"));
  EXPECT_FALSE(LanguageFileInstalled(settings, ""));
}

}  // namespace
}  // namespace tavolin
