/*
 * Checks the undo history of a project's settings and the saved flag derived from it. A change is
 * made in the project first and then recorded; undo and redo write an earlier or later state back
 * into the same project. The flag follows from comparing the settings with those last saved, not
 * from counting steps.
 */
#include "ui/logic/files/project_history.h"

#include <gtest/gtest.h>

namespace tavolin {
namespace {

class History : public testing::Test {
 protected:
  History() {
    project.FileName = "p.kelo";
    project.FilePath = "/x/p.kelo";
    project.TABLE_WIDTH = "100%";
    project.TABLE_WFILE = "auto";
    project.SOURCE_SUBFOLDER = "Y";
    project.Saved = 1;
    // Comes after the fields are filled, since this state becomes both the first step and the
    // saved one.
    history.Reset(project);
  }

  // A change as a command makes it: the field, then the record.
  void Change(std::string CProject::*field, const std::string& value) {
    // The member pointer lets one helper change any text field.
    project.*field = value;
    history.Record(project);
    // The flag is fetched after recording here, whereas Undo and Redo set it in the project
    // themselves.
    project.Saved = history.SavedFlagOf(project);
  }

  CProject project;
  ProjectHistory history;
};

TEST_F(History, ASwitchTurnedOnAndOffAgainIsNoChange) {
  Change(&CProject::SOURCE_SUBFOLDER, "N");
  EXPECT_EQ(project.Saved, 0);
  Change(&CProject::SOURCE_SUBFOLDER, "Y");
  // Y, N, Y ends with the settings that were saved, so the project counts as saved again although
  // two steps were recorded.
  EXPECT_EQ(project.Saved, 1);
  // Both steps stay in the history: the first undo goes back to "N".
  ASSERT_TRUE(history.Undo(project));
  EXPECT_EQ(project.SOURCE_SUBFOLDER, "N");
  EXPECT_EQ(project.Saved, 0);
}

TEST_F(History, UndoAndRedoWalkTheStepsAndKeepTheFile) {
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Undo(project));
  Change(&CProject::TEXT_MAINTITLE, "One");
  Change(&CProject::TEXT_MAINTITLE, "Two");
  project.FilePath = "/elsewhere/q.kelo";  // saved as under another name meanwhile
  ASSERT_TRUE(history.Undo(project));
  EXPECT_EQ(project.TEXT_MAINTITLE, "One");
  ASSERT_TRUE(history.Undo(project));
  EXPECT_EQ(project.TEXT_MAINTITLE, "");
  EXPECT_EQ(project.Saved, 1);
  // The file's path is not part of a step; otherwise undoing would point the project back to its
  // former file.
  EXPECT_EQ(project.FilePath, "/elsewhere/q.kelo");
  EXPECT_FALSE(history.Undo(project));
  ASSERT_TRUE(history.Redo(project));
  ASSERT_TRUE(history.Redo(project));
  EXPECT_EQ(project.TEXT_MAINTITLE, "Two");
  EXPECT_EQ(project.Saved, 0);
  EXPECT_FALSE(history.Redo(project));
}

TEST_F(History, ANewChangeDropsWhatWasUndoneAndARepeatAddsNoStep) {
  Change(&CProject::TEXT_MAINTITLE, "One");
  // Equal to the step before, so nothing is added. The steps end up as empty, "One", "Three", and
  // two undos reach the start.
  Change(&CProject::TEXT_MAINTITLE, "One");
  Change(&CProject::TEXT_MAINTITLE, "Two");
  history.Undo(project);
  Change(&CProject::TEXT_MAINTITLE, "Three");
  EXPECT_FALSE(history.CanRedo());
  history.Undo(project);
  EXPECT_EQ(project.TEXT_MAINTITLE, "One");
  history.Undo(project);
  EXPECT_FALSE(history.CanUndo());
}

TEST_F(History, SavingMovesTheUnsavedMarkButKeepsTheSteps) {
  Change(&CProject::TEXT_MAINTITLE, "One");
  // From here "One" is the saved state: undoing to the empty title makes the project unsaved, and
  // redoing makes it saved again.
  history.MarkSaved(project);
  EXPECT_EQ(history.SavedFlagOf(project), 1);
  history.Undo(project);
  EXPECT_EQ(project.Saved, 0);
  history.Redo(project);
  EXPECT_EQ(project.Saved, 1);
}

// An empty TABLE_WIDTH equals "100%" and an empty TABLE_WFILE equals "auto", the values set in the
// fixture. The file name is left out of the comparison.
TEST_F(History, TheWidthsThePageShowsForEmptyFieldsAreNoChange) {
  CProject shown = project;
  shown.TABLE_WIDTH.clear();
  shown.TABLE_WFILE.clear();
  shown.FileName = "Untitled";
  EXPECT_TRUE(SameSettings(project, shown));
  EXPECT_EQ(history.SavedFlagOf(shown), 1);
  // A real difference, here in a list, must still be noticed.
  shown.SOURCE_INCLUDES = {".jpg"};
  EXPECT_FALSE(SameSettings(project, shown));
}

}  // namespace
}  // namespace tavolin
