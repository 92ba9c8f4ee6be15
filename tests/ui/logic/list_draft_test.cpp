/*
 * Checks the working copy of an include or exclude list while it is edited. A draft reads one of
 * the project's two lists, chosen by the flag (true for includes), keeps its entries sorted and in
 * lower case, and changes the project only when it is stored back. The last test covers the
 * characters an entry may not hold, which differ between the two lists.
 */
#include "ui/logic/list_draft.h"

#include <gtest/gtest.h>

#include "project/project.h"

namespace tavolin {
namespace {

using Entries = std::vector<std::string>;

TEST(ListDraft, OpensSortedInLowerCaseWithoutEmptyEntries) {
  CProject project;
  project.SOURCE_INCLUDES = {"B", "a", "", "  "};
  project.SOURCE_EXCLUDES = {"/Tmp/", "/tmp/"};
  EXPECT_EQ(ListDraft(project, true).Entries(), (Entries{"a", "b"}));
  // Duplicates already in the project are not looked for.
  EXPECT_EQ(ListDraft(project, false).Entries(), (Entries{"/tmp/", "/tmp/"}));
}

TEST(ListDraft, AddsTrimmedLowerCaseEntriesInOrderAndDropsEmptyAndDuplicates) {
  ListDraft draft(CProject{}, false);
  // The result is the entry's index after sorting, and index 0 still counts as accepted. ".bak"
  // sorts before "thumbs.db", so it gets 0 as well.
  EXPECT_EQ(draft.Add("  Thumbs.DB  "), 0u);
  EXPECT_EQ(draft.Add(".bak"), 0u);
  EXPECT_FALSE(draft.Add("THUMBS.db"));
  EXPECT_FALSE(draft.Add("   "));
  EXPECT_EQ(draft.Entries(), (Entries{".bak", "thumbs.db"}));
}

TEST(ListDraft, OnlyAToZChangeCase) {
  ListDraft draft(CProject{}, true);
  // In UTF-8 the Ä is two bytes outside A to Z, so it keeps its case while RGER.TXT is lowered.
  draft.Add("ÄRGER.TXT");
  EXPECT_EQ(draft.Entries(), (Entries{"Ärger.txt"}));
}

TEST(ListDraft, ReplaceTakesTheSelectedEntrysPlaceUnlessEmptyOrPresent) {
  CProject project;
  project.SOURCE_INCLUDES = {".jpg", ".png"};
  ListDraft draft(project, true);
  EXPECT_FALSE(draft.Replace(0, ""));
  EXPECT_FALSE(draft.Replace(0, ".PNG"));
  // An entry's own text counts as present too, so replacing it with itself is refused.
  EXPECT_FALSE(draft.Replace(0, ".jpg"));
  EXPECT_FALSE(draft.Replace(5, ".gif"));
  EXPECT_EQ(draft.Entries(), (Entries{".jpg", ".png"}));
  // The index returned is the new one: ".tif" sorts after ".png", so the entry moves from 0 to 1.
  EXPECT_EQ(draft.Replace(0, " .Tif "), 1u);
  EXPECT_EQ(draft.Entries(), (Entries{".png", ".tif"}));
  draft.Remove(0);
  // An index past the end is ignored.
  draft.Remove(7);
  EXPECT_EQ(draft.Entries(), (Entries{".tif"}));
}

TEST(ListDraft, StoresIntoItsOwnListOnly) {
  CProject project;
  project.SOURCE_INCLUDES = {"B", "a", ""};
  project.SOURCE_EXCLUDES = {"keep"};
  ListDraft draft(project, true);
  draft.Add("C");
  draft.StoreInto(project);
  EXPECT_EQ(project.SOURCE_INCLUDES, (Entries{"a", "b", "c"}));
  EXPECT_EQ(project.SOURCE_EXCLUDES, (Entries{"keep"}));
  ListDraft::ClearList(project, false);
  EXPECT_TRUE(project.SOURCE_EXCLUDES.empty());
  EXPECT_EQ(project.SOURCE_INCLUDES.size(), 3u);
}

TEST(ListCharacters, ABackslashOrSlashIsRefusedOnlyInIncludes) {
  struct Case {
    const char* text;
    bool refused_in_includes;
    bool refused_in_excludes;
  };
  const Case kCases[] = {
      {"photos\\2024", true, false}, {"/tmp/", true, false}, {"*.jpg", true, true},
      {"a?b", true, true},           {"c:", true, true},     {"say \"hi\"", true, true},
      {"<x>", true, true},           {"a|b", true, true},    {" my file ", false, false},
  };
  for (const auto& c : kCases) {
    // The same text is tried against both lists, since "/tmp/" is refused as an include and
    // accepted as an exclude.
    EXPECT_EQ(HasRefusedListCharacter(c.text, true), c.refused_in_includes) << c.text;
    EXPECT_EQ(HasRefusedListCharacter(c.text, false), c.refused_in_excludes) << c.text;
  }
  EXPECT_EQ(RefusedListCharacters(true), "\\/?:*\"><|");
  EXPECT_EQ(RefusedListCharacters(false), "?:*\"><|");
}

}  // namespace
}  // namespace tavolin
