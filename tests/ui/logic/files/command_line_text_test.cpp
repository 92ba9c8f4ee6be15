/*
 * Checks the command lines offered for running or watching a project unattended, and the quoting
 * they rest on. The path tests give the produced text to a real /bin/sh and compare the words it
 * makes with the intended ones, so the quoting is judged by a shell's own parsing. Incomplete
 * projects must yield a message from the language table in place of a command, with the flag
 * is_command telling the two apart.
 */
#include "ui/logic/files/command_line_text.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/language_table.h"
#include "project/project.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

// The words a POSIX shell makes of `line` (after `prelude`), each ended by a
// NUL byte.
std::vector<std::string> ShellWords(const std::string& line, const std::string& prelude = "") {
  // "set --" turns the words of the line into positional parameters, so the command named in the
  // line is split but not run. printf repeats its format for each parameter, and since a shell
  // word cannot hold a NUL byte, a path with a line break in it still comes back as one word.
  const std::string script = prelude + "\nset -- " + line + "\nprintf '%s\\0' \"$@\"";
  // popen starts a shell of its own, so the whole script is quoted once more to reach the inner
  // shell as a single argument. The helper thereby depends on ShellQuoted too.
  std::string command = "/bin/sh -c " + ShellQuoted(script);
  std::vector<std::string> words;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return words;
  std::string word;
  // The int keeps EOF apart from a byte of value 0xFF, which a char could not.
  for (int c = fgetc(pipe); c != EOF; c = fgetc(pipe)) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(c);
    }
  }
  pclose(pipe);
  return words;
}

TEST(UnattendedCommandLine, LaterMissingPartsWin) {
  CLanguageTable lang;
  // Each text spells out its own number, so a failure shows which entry was picked.
  for (const int n : {401, 402, 403}) lang.Set(n, "E" + std::to_string(n));
  struct Case {
    bool file, source, output_folder, output_title, output_ext;
    const char* shown;  // nullptr: the command itself
  };
  // With several parts missing, an output part outranks the source, and the source outranks the
  // project file. The row lacking file, source and output folder therefore shows E403, while the
  // one lacking just file and source shows E402.
  const Case cases[] = {
      {true, true, true, true, true, nullptr},  {false, true, true, true, true, "E401"},
      {true, false, true, true, true, "E402"},  {false, false, true, true, true, "E402"},
      {true, true, false, true, true, "E403"},  {true, true, true, false, true, "E403"},
      {true, true, true, true, false, "E403"},  {false, false, false, true, true, "E403"},
      {false, true, true, false, true, "E403"},
  };
  for (const Case& c : cases) {
    CProject project;
    project.FilePath = c.file ? "/p/x.kelo" : "";
    project.SOURCE_FOLDER = c.source ? "/src/" : "";
    project.OUTPUT_FOLDER = c.output_folder ? "/out/" : "";
    project.OUTPUT_TITLE = c.output_title ? "index" : "";
    project.OUTPUT_EXT = c.output_ext ? ".html" : "";
    const UnattendedCommand command = UnattendedCommandLine(project, lang, "/opt/t/");
    if (c.shown) {
      EXPECT_EQ(command.text, c.shown);
      EXPECT_FALSE(command.is_command);
    } else {
      // Both paths are quoted even where nothing in them needs it, and the program name is joined
      // straight to the folder, which has to end in a slash.
      EXPECT_EQ(command.text, "'/opt/t/tabulet' --run '/p/x.kelo'");
      EXPECT_TRUE(command.is_command);
    }
  }
}

TEST(UnattendedCommandLine, AShellGivesEveryPathBackWhole) {
  // Blanks, both kinds of quotes, expansions, operators, backslashes, control characters and
  // non-ASCII bytes each get their turn. The last literal is split because a hex escape takes in
  // every hex digit after it: "\x9Fe" would be read as one escape.
  const std::string paths[] = {
      "/home/ann/My Projects/plan.kelo",
      "/home/ann/it's \"quoted\".kelo",
      "/home/ann/$HOME `id` $(id) ;rm -rf x &|<>*?[a].kelo",
      "/home/ann/back\\slash\\'\\ and 100% !x.kelo",
      "/home/ann/line\nbreak\t'''.kelo",
      "/home/ann/Gr\xC3\xBC\xC3\x9F"
      "e.kelo",
  };
  for (const std::string& path : paths) {
    CProject project;
    project.FilePath = path;
    project.SOURCE_FOLDER = "/src/";
    project.OUTPUT_FOLDER = "/out/";
    project.OUTPUT_TITLE = "index";
    project.OUTPUT_EXT = ".html";
    // The program's folder holds a quote, a blank and a dollar sign as well, so the first word is
    // tested as hard as the last.
    const std::string program_folder = "/opt/it's here $x/";
    const UnattendedCommand command =
        UnattendedCommandLine(project, CLanguageTable{}, program_folder);
    // Stops here if a message came back, so that only a command reaches the shell.
    ASSERT_TRUE(command.is_command);
    EXPECT_EQ(ShellWords(command.text),
              (std::vector<std::string>{program_folder + "tabulet", "--run", path}))
        << command.text;
  }
}

TEST(WatchCommandLine, TheWatchFormBesideTheRunForm) {
  CProject project;
  project.FilePath = "/p/x.kelo";
  project.SOURCE_FOLDER = "/src/";
  project.OUTPUT_FOLDER = "/out/";
  project.OUTPUT_TITLE = "index";
  project.OUTPUT_EXT = ".html";
  EXPECT_EQ(WatchCommandLine(project, CLanguageTable{}, "/opt/t/").text,
            "'/opt/t/tabulet' --watch '/p/x.kelo'");
  // Source and output stay complete, which leaves the missing file as the one reason for message
  // 401.
  project.FilePath.clear();
  CLanguageTable lang;
  lang.Set(401, "save first");
  EXPECT_EQ(WatchCommandLine(project, lang, "/opt/t/").text, "save first");
}

// A systemd-escape of the test's own shows what it was given.
TEST(WatchServiceLine, TheShellHandsEveryPathWholeToSystemdEscape) {
  TempFolder bin{"tavolin-escape"};
  const std::string escape = bin.Slash() + "systemd-escape";
  std::ofstream(escape) << "#!/bin/sh\nprintf '<%s>' \"$2\"\n";
  // Without the execute bit the shell could not run the script.
  chmod(escape.c_str(), 0755);
  const std::string paths[] = {
      "/home/ann/My Projects/plan.kelo",
      "/home/ann/it's \"quoted\".kelo",
      "/home/ann/$HOME `id` $(id) ;rm -rf x &|<>*?[a].kelo",
      "/home/ann/back\\slash\\'\\ and 100% !x.kelo",
  };
  for (const std::string& path : paths) {
    // The test's folder goes first on PATH, so its script is found ahead of an installed one. The
    // command substitution does run while the words are made, but systemctl remains a mere word. A
    // path with blanks must still end up inside the single fifth word.
    EXPECT_EQ(ShellWords(WatchServiceLine(path), "PATH=" + ShellQuoted(bin.Slash()) + ":$PATH"),
              (std::vector<std::string>{"systemctl", "--user", "enable", "--now",
                                        "tavolin-watch@<" + path + ">.service"}))
        << WatchServiceLine(path);
  }
}

TEST(ShellQuoted, WrapsInSingleQuotes) {
  EXPECT_EQ(ShellQuoted(""), "''");
  EXPECT_EQ(ShellQuoted("a b"), "'a b'");
  // A single quote cannot stand inside single quotes, so the string is closed, an escaped quote
  // added and the string opened again: it's becomes 'it'\''s'.
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace tavolin
