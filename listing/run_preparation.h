// What every run does with the project before it starts, in the window and
// without: the fields a run needs, the values it refuses, the final slash of
// the folders, and what the footer's product address may be.
#pragma once

#include <string>
#include <vector>

#include "listing/work.h"

namespace tavolin {

struct CProject;
class CLanguageTable;

struct RunPreparation {
  // Required fields left empty, e.g. "OUTPUT.FOLDER, OUTPUT.EXT".
  std::string EmptyFields;
  // Fields whose value cannot name the pages' files (OUTPUT.TITLE or
  // OUTPUT.EXT with "/" or a NUL byte, a folder with a NUL byte), e.g.
  // "OUTPUT.TITLE"; `Problems` says why, one line each.
  std::string RefusedFields;
  std::vector<std::string> Problems;
  // Values the pages leave out or replace (style values, addresses that would
  // leave their attribute or run a script), one English line each. The run
  // goes ahead.
  std::vector<std::string> Warnings;

  bool Ready() const { return EmptyFields.empty() && RefusedFields.empty(); }
};

// Checks the project and, when it is ready, ends both folders with "/"
// (project files written by hand on Linux may leave it out).
RunPreparation PrepareRun(CProject& project);

// The footer's product address from language entry 30: used only when it is
// one of the allowed addresses as a whole (no blank, quote or angle bracket
// after it), else the loader's error text.
std::string ProductAddress(const CLanguageTable& lang);

// The message texts for a file a run cannot write, from language entries 700
// to 702; an entry the language file lacks keeps its English text.
FileErrorTexts MakeFileErrorTexts(const CLanguageTable& lang);

// What the page writer needs beyond the project, from the application's state.
RunEnvironment MakeRunEnvironment(int languageId, const CLanguageTable& lang);

}  // namespace tavolin
