/*
 * Checks the path helpers, the test of whether a file is a project, and the opening of a project
 * named on the command line. The files are written to a temporary folder, because the verdict
 * rests on both the kind of file and its bytes. Opening must either fill the settings completely
 * or return a message and leave them alone.
 */
#include "ui/logic/files/project_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// Blanks are legal in file names, so trimming one would point to a different file. The folder
// keeps its final slash, and a path without a slash has an empty folder.
TEST(ProjectPaths, FolderAndNameAreNeverTrimmed) {
  EXPECT_EQ(FolderOfPath("/home/a b /Plan.kelo"), "/home/a b /");
  EXPECT_EQ(FolderOfPath("/Plan.kelo"), "/");
  EXPECT_EQ(FolderOfPath("Plan.kelo"), "");
  EXPECT_EQ(FolderOfPath(""), "");
  EXPECT_EQ(FileNameOfPath("/home/a/ Plan.kelo "), " Plan.kelo ");
  EXPECT_EQ(FileNameOfPath("Plan.kelo"), "Plan.kelo");
}

TEST(CheckProjectFile, WhatCountsAsAProject) {
  TempFolder folder("tavolin-projects");
  // Returns the full path of the file written. Binary mode keeps the bytes as given, and the
  // temporary stream is closed before the return, so the file can be checked at once.
  const auto write = [&](const std::string& name, std::string_view bytes) {
    std::ofstream(folder.Slash() + name, std::ios::binary) << bytes;
    return folder.Slash() + name;
  };
  // FF FE is the byte order mark of UTF-16 little endian. The next file is plain UTF-8 without a
  // mark, and both must be accepted.
  const std::string project =
      write("plan.kelo", "\xFF\xFE" + Utf8ToUtf16Le("[OUTPUT]\r\nTITLE=index\r\n"));
  const std::string utf8_project = write("utf8.kelo", "[SOURCE]\nFOLDER=/x/\n");
  // The section name occurs here in the middle of markup, so merely finding it somewhere in the
  // file must not be enough.
  const std::string page = write("page.html", "<html><body>[OUTPUT]</body></html>");
  // The length 8 is given because the text holds NUL bytes, at which the string would otherwise
  // end. The literal is split so that the E is not read as part of the hex escape.
  const std::string binary = write("binary.kelo", std::string("\x7F"
                                                              "ELF\0\0\x01\x02",
                                                              8));
  const std::string empty = write("empty.kelo", "");
  std::filesystem::create_directory(folder.Slash() + "folder.kelo");

  EXPECT_EQ(CheckProjectFile(project), ProjectFileCheck::kProject);
  EXPECT_EQ(CheckProjectFile(utf8_project), ProjectFileCheck::kProject);
  EXPECT_EQ(CheckProjectFile(page), ProjectFileCheck::kNotAProject);
  EXPECT_EQ(CheckProjectFile(binary), ProjectFileCheck::kNotAProject);
  EXPECT_EQ(CheckProjectFile(empty), ProjectFileCheck::kNotAProject);
  EXPECT_EQ(CheckProjectFile(folder.Slash() + "folder.kelo"), ProjectFileCheck::kNotAFile);
  EXPECT_EQ(CheckProjectFile(folder.Slash() + "missing.kelo"), ProjectFileCheck::kMissing);
  // Exists but is a device, so it is refused for its kind, like the folder above.
  EXPECT_EQ(CheckProjectFile("/dev/null"), ProjectFileCheck::kNotAFile);

  const std::string huge = folder.Slash() + "huge.kelo";
  // Grows the empty file to 68,157,440 bytes without writing them. Its content is no project
  // either, so the result shows that size takes precedence over content.
  std::filesystem::resize_file(write("huge.kelo", ""), 65 * 1024 * 1024);  // sparse
  EXPECT_EQ(CheckProjectFile(huge), ProjectFileCheck::kTooLarge);

  if (geteuid() != 0) {  // root reads everything
    ::chmod(project.c_str(), 0);
    // This file passed as a project above, so only the removed permissions can change the result.
    EXPECT_EQ(CheckProjectFile(project), ProjectFileCheck::kUnreadable);
  }
}

// The command line's project: opened when it is one, otherwise a message
// naming the file and the new project left as it was.
TEST(OpenProjectArgument, OpensProjectsAndRefusesEverythingElse) {
  TempFolder folder("tavolin-argument");
  CLanguageTable lang;
  // The %s is where the path of the refused file appears.
  lang.Set(600, "Not a project: %s");
  const std::string plan = folder.Slash() + "My Plan.kelo";
  std::ofstream(plan, std::ios::binary)
      << "\xFF\xFE" + Utf8ToUtf16Le("[OUTPUT]\r\nTITLE=listing\r\n");
  std::ofstream(folder.Slash() + "page.html") << "<html></html>";

  CAppSettings settings;
  // No argument is not an error: an empty result means there is nothing to report, just as after a
  // successful opening.
  EXPECT_EQ(OpenProjectArgument(settings, lang, ""), "");
  EXPECT_EQ(OpenProjectArgument(settings, lang, plan), "");
  EXPECT_EQ(settings.Project.OUTPUT_TITLE, "listing");
  EXPECT_EQ(settings.Project.FileName, "My Plan.kelo");
  EXPECT_EQ(settings.Project.FilePath, plan);
  // A freshly opened project counts as unchanged.
  EXPECT_EQ(settings.Project.Saved, 1);
  EXPECT_EQ(settings.MRUPFOLDER, folder.Slash());

  // One file with the wrong content, one folder and one path that does not exist.
  for (const std::string bad :
       {folder.Slash() + "page.html", folder.Path().string(), folder.Slash() + "missing.kelo"}) {
    // New settings for each path, with a marker in the title that a partly loaded project would
    // overwrite.
    CAppSettings fresh;
    fresh.Project.OUTPUT_TITLE = "untouched";
    EXPECT_EQ(OpenProjectArgument(fresh, lang, bad), "Not a project: " + bad);
    EXPECT_EQ(fresh.Project.OUTPUT_TITLE, "untouched");
    EXPECT_EQ(fresh.Project.FilePath, "");
  }
}

}  // namespace
}  // namespace tavolin
