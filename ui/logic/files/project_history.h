// The settings of the project as they were after each change since it was
// opened (or made new), so that changes can be undone and redone, and the
// settings last saved, so that the title marks the project as unsaved exactly
// while it differs from them: a switch turned on and off again is no change.
#pragma once

#include <cstddef>
#include <vector>

#include "project/project.h"

namespace tavolin {

// Whether two projects hold the same settings. The file's name and path and
// the Saved flag are no settings; the widths the page shows for an empty
// field count as those widths.
bool SameSettings(const CProject& a, const CProject& b);

class ProjectHistory {
 public:
  // A project was opened, made new or replaced: its settings are the saved
  // state and the only step.
  void Reset(const CProject& project);
  // The settings after a change. A change that leaves them as they are adds
  // no step; a new step drops the steps that were undone.
  void Record(const CProject& project);
  // The project's settings were written to its file.
  void MarkSaved(const CProject& project);

  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < steps_.size(); }
  // Puts the settings of the step before (after) into `project`, keeping its
  // file name and path, and sets Saved by the saved state. False when there
  // is no such step.
  bool Undo(CProject& project);
  bool Redo(CProject& project);

  // 1 when `project` holds the saved settings, else 0: the Saved flag.
  uint8_t SavedFlagOf(const CProject& project) const;

 private:
  void Restore(size_t step, CProject& project) const;

  std::vector<CProject> steps_;  // settings only; never empty after Reset
  size_t current_ = 0;
  CProject saved_;
};

}  // namespace tavolin
