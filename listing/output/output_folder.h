// The output folder, looked at before a run reads anything: a run into a
// folder that is missing or no folder would otherwise scan the whole tree and
// only then fail on its first page.
#pragma once

#include <string>

namespace tavolin {

enum class OutputFolderState {
  kReady,          // a folder (or a link to one)
  kMissing,        // nothing there, and the folder above it exists: it can be made
  kParentMissing,  // nothing there, nor above it (or what is above is no folder)
  kNotAFolder,     // something else lies there
  kUnusable,       // it cannot be looked at (no access, ...): `reason`
};

struct OutputFolderCheck {
  OutputFolderState state = OutputFolderState::kReady;
  std::string reason;  // the system's, for kUnusable
};

// `folder` may end with "/".
OutputFolderCheck CheckOutputFolder(const std::string& folder);

// Makes a missing output folder: only its last level, unless `with_parents`
// (then every missing level, as a person asked to create it expects). Empty
// when the folder is there afterwards, else the system's reason.
std::string MakeOutputFolder(const std::string& folder, bool with_parents);

}  // namespace tavolin
