// The project file: one settings file per project, UTF-16 LE with byte-order
// mark when the program creates it.
#pragma once

#include <string>

#include "project/project.h"

namespace tavolin {

// Writes the record to project.FilePath. Sets Saved to 1 first, whatever
// happens; returns false when the file could not be written (the old file then
// stays as it was).
bool SaveProject(CProject& project);

// Resets the record, sets FilePath and FileName, then reads every key of the
// file. A missing or unreadable file leaves the defaults. Returns true when the
// file was read and holds at least one key of a project, so that a caller can
// tell a project file from any other file before it replaces its project.
bool LoadProject(CProject& project, const CLanguageTable& lang, std::string path, std::string name);

}  // namespace tavolin
