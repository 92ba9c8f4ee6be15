/*
 * Exercises the editing of a project's two pattern lists, where a flag picks the includes when
 * true and the excludes when false. A draft is opened from a project, changed through Add, Replace
 * and Remove, and written back with StoreInto. Entries are compared after trimming and
 * lower-casing, and the list stays sorted through every change tested here. The last tests cover
 * which characters an entry may hold and how a typed wildcard is read.
 */
#include "ui/logic/settings/list_draft.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "project/project.h"

namespace tavolin {
namespace {

using Entries = std::vector<std::string>;

TEST(ListDraft, OpensSortedInLowerCaseWithoutEmptyEntries) {
  CProject project;
  // Sorting follows lower-casing: as bytes "B" comes before "a", yet the draft shows "a" first.
  // The entry of two spaces is dropped like the empty one.
  project.SOURCE_INCLUDES = {"B", "a", "", "  "};
  project.SOURCE_EXCLUDES = {"/Tmp/", "/tmp/"};
  EXPECT_EQ(ListDraft(project, true).Entries(), (Entries{"a", "b"}));
  // Duplicates already in the project are not looked for.
  EXPECT_EQ(ListDraft(project, false).Entries(), (Entries{"/tmp/", "/tmp/"}));
}

TEST(ListDraft, AddsTrimmedLowerCaseEntriesInOrderAndDropsEmptyAndDuplicates) {
  ListDraft draft(CProject{}, false);
  // The result is the entry's position after sorting. ".bak" sorts before "thumbs.db", so the
  // second call gives 0 as well.
  EXPECT_EQ(draft.Add("  Thumbs.DB  "), 0u);
  EXPECT_EQ(draft.Add(".bak"), 0u);
  EXPECT_FALSE(draft.Add("THUMBS.db"));
  EXPECT_FALSE(draft.Add("   "));
  EXPECT_EQ(draft.Entries(), (Entries{".bak", "thumbs.db"}));
}

TEST(ListDraft, OnlyAToZChangeCase) {
  ListDraft draft(CProject{}, true);
  // In UTF-8 the first letter is made of bytes outside A to Z, so it stays a capital while the
  // rest changes.
  draft.Add("ÄRGER.TXT");
  EXPECT_EQ(draft.Entries(), (Entries{"Ärger.txt"}));
}

TEST(ListDraft, ReplaceTakesTheSelectedEntrysPlaceUnlessEmptyOrPresent) {
  CProject project;
  project.SOURCE_INCLUDES = {".jpg", ".png"};
  ListDraft draft(project, true);
  EXPECT_FALSE(draft.Replace(0, ""));
  EXPECT_FALSE(draft.Replace(0, ".PNG"));
  // An entry's own text counts as present too, so replacing ".jpg" by itself is refused.
  EXPECT_FALSE(draft.Replace(0, ".jpg"));
  EXPECT_FALSE(draft.Replace(5, ".gif"));
  EXPECT_EQ(draft.Entries(), (Entries{".jpg", ".png"}));
  // The list is sorted again after the change: ".tif" comes after ".png", so the entry moves from
  // position 0 to 1, and the new position is returned.
  EXPECT_EQ(draft.Replace(0, " .Tif "), 1u);
  EXPECT_EQ(draft.Entries(), (Entries{".png", ".tif"}));
  draft.Remove(0);
  // A position past the end is ignored.
  draft.Remove(7);
  EXPECT_EQ(draft.Entries(), (Entries{".tif"}));
}

TEST(ListDraft, StoresIntoItsOwnListOnly) {
  CProject project;
  project.SOURCE_INCLUDES = {"B", "a", ""};
  project.SOURCE_EXCLUDES = {"keep"};
  ListDraft draft(project, true);
  draft.Add("C");
  // The whole normalized draft is stored, so the project's old "B" becomes "b" and its empty entry
  // goes.
  draft.StoreInto(project);
  EXPECT_EQ(project.SOURCE_INCLUDES, (Entries{"a", "b", "c"}));
  EXPECT_EQ(project.SOURCE_EXCLUDES, (Entries{"keep"}));
  ListDraft::ClearList(project, false);
  EXPECT_TRUE(project.SOURCE_EXCLUDES.empty());
  EXPECT_EQ(project.SOURCE_INCLUDES.size(), 3u);
}

// On Linux only "/" cannot be part of a name; exclude entries match paths.
TEST(ListCharacters, OnlyASlashIsRefusedAndOnlyInIncludes) {
  struct Case {
    const char* text;
    bool refused_in_includes;
  };
  const Case kCases[] = {
      {"photos\\2024", false}, {"/tmp/", true},       {"a/b", true},    {"a?b", false},
      {"c:", false},           {"say \"hi\"", false}, {"<x>|y", false}, {" my file ", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HasRefusedListCharacter(c.text, true), c.refused_in_includes) << c.text;
    EXPECT_FALSE(HasRefusedListCharacter(c.text, false)) << c.text;
  }
  EXPECT_EQ(RefusedListCharacters(true), "/");
  EXPECT_EQ(RefusedListCharacters(false), "");
}

TEST(ListCharacters, AWildcardPatternIsAnsweredWithThePartItMeans) {
  // The part keeps its case but loses outer spaces. Text on both sides of a star, as in
  // "img*.jpeg", gives the part after it. Stars alone give an empty string, which differs from no
  // value, the answer for a text without a star.
  const std::pair<const char*, std::optional<std::string>> kCases[] = {
      {"*.jpg", ".jpg"},    {" *.JPG ", ".JPG"},    {"report*", "report"},
      {"*draft*", "draft"}, {"img*.jpeg", ".jpeg"}, {"*", ""},
      {"**", ""},           {".jpg", std::nullopt}, {"a?b", std::nullopt},
  };
  for (const auto& [typed, meaning] : kCases) EXPECT_EQ(WildcardMeaning(typed), meaning) << typed;
}

}  // namespace
}  // namespace tavolin
