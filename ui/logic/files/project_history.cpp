/*
 * Keeps the undo history as full copies of the settings. SettingsOf clears the name, path and
 * Saved flag and fills in the shown defaults before anything is stored or compared. Record, Undo
 * and Redo move current_ through steps_, while saved_ is held apart, so saving adds no step and
 * undoing past a save marks the project unsaved if the settings differ.
 */
#include "ui/logic/files/project_history.h"

#include <string>
#include <utility>

#include "ui/logic/settings/page_values.h"

namespace tavolin {
namespace {

// The settings alone, as the page shows them.
CProject SettingsOf(CProject project) {
  project.FileName.clear();
  project.FilePath.clear();
  project.Saved = 0;
  StoreShownDefaults(project);
  return project;
}

}  // namespace

bool SameSettings(const CProject& a, const CProject& b) { return SettingsOf(a) == SettingsOf(b); }

void ProjectHistory::Reset(const CProject& project) {
  steps_.assign(1, SettingsOf(project));
  current_ = 0;
  saved_ = steps_.front();
}

void ProjectHistory::Record(const CProject& project) {
  CProject settings = SettingsOf(project);
  if (steps_.empty()) {
    // Without a Reset before it, the first recorded state also becomes the saved one.
    Reset(project);
    return;
  }
  if (settings == steps_[current_]) return;
  // With steps A, B, C and current_ at B, recording D leaves A, B, D.
  steps_.resize(current_ + 1);
  steps_.push_back(std::move(settings));
  current_ = steps_.size() - 1;
}

void ProjectHistory::MarkSaved(const CProject& project) { saved_ = SettingsOf(project); }

bool ProjectHistory::Undo(CProject& project) {
  if (!CanUndo()) return false;
  Restore(--current_, project);
  return true;
}

bool ProjectHistory::Redo(CProject& project) {
  if (!CanRedo()) return false;
  Restore(++current_, project);
  return true;
}

uint8_t ProjectHistory::SavedFlagOf(const CProject& project) const {
  return SettingsOf(project) == saved_ ? 1 : 0;
}

void ProjectHistory::Restore(size_t step, CProject& project) const {
  // The stored step has an empty name and path, so the project's own are set aside before it is
  // overwritten.
  std::string name = std::move(project.FileName);
  std::string path = std::move(project.FilePath);
  project = steps_[step];
  project.FileName = std::move(name);
  project.FilePath = std::move(path);
  // Has to follow the assignment, as it compares the restored settings.
  project.Saved = SavedFlagOf(project);
}

}  // namespace tavolin
