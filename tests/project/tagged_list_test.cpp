/*
 * Pins down the tagged text format in both directions: encoding a list, finding single tags, and
 * decoding a list from damaged or exaggerated input.
 */
#include "project/tagged_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavolin {
namespace {

TEST(TaggedList, EncodeWritesNonEmptyEntriesInOrder) {
  // The empty entry is dropped before numbering, so ".png", third in the input, becomes ID1 and
  // NUM is 2.
  EXPECT_EQ(EncodeTaggedList({".jpg", "", ".png"}, "INC"),
            "<INC><NUM>2</NUM><ID0>.jpg</ID0><ID1>.png</ID1></INC>");
  EXPECT_EQ(EncodeTaggedList({}, "EXC"), "<EXC><NUM>0</NUM></EXC>");
  EXPECT_EQ(MakeIntTag("NUM", -3), "<NUM>-3</NUM>");
}

TEST(TaggedList, TagSearches) {
  // Tag text is matched in any case and trimmed, and the first pair wins.
  EXPECT_EQ(GetTagText("x<Id0> A b </iD0><ID0>c</ID0>", "ID0"), "A b");
  EXPECT_EQ(GetTagText("</ID0><ID0>a", "ID0"), "");
  EXPECT_EQ(GetTagInt("<NUM> 12x </NUM>", "NUM"), 12);
  // Unlike the text search, the integer search is case-sensitive.
  EXPECT_EQ(GetTagInt("<num>12</num>", "NUM"), 0);
}

TEST(TaggedList, DecodeStaysWithinWhatTheTextHolds) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    List list;
  };
  // NUM caps the result but can't inflate it: two billion announced with one ID0 yields one entry.
  // Gaps within the range become empty strings.
  const Case cases[] = {
      {"<INC><NUM>2</NUM><ID0>.jpg</ID0><ID1>.png</ID1></INC>", {".jpg", ".png"}},
      {"<INC><NUM>3</NUM><ID0>a</ID0><ID2>c</ID2></INC>", {"a", "", "c"}},
      {"<INC><NUM>1</NUM><ID0>a</ID0><ID1>b</ID1></INC>", {"a"}},
      {"<INC><NUM>2000000000</NUM><ID0>a</ID0></INC>", {"a"}},
      {"<INC><NUM>2000000000</NUM><ID1999999999>a</ID1999999999></INC>", {}},
      {"<INC><NUM>-5</NUM><ID0>a</ID0></INC>", {}},
      {"<INC><NUM>2</NUM><ID0>a<ID1>b</ID1></INC>", {"", "b"}},
      {"<INC><NUM>2</NUM><ID01>a</ID01><ID1>b</ID1></INC>", {"", "b"}},
      {"<INC><NUM>1</NUM><ID0>a</ID0>", {}},
      {"<NUM>1</NUM><ID0>a</ID0>", {}},
  };
  for (const auto& c : cases) {
    // The old entry must vanish even when nothing is decoded.
    List list = {"stale"};
    EXPECT_EQ(DecodeTaggedList(c.text, "INC", list), c.list.size()) << c.text;
    EXPECT_EQ(list, c.list) << c.text;
  }
}

}  // namespace
}  // namespace tavolin
