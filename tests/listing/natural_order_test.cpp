/*
 * Pins down the order in which names are sorted: digit runs compare by value and case makes no
 * difference. There are two routes to it, Compare on two names and a bytewise comparison of their
 * SortKey results, and the random test holds both to the same sign, also for a copied
 * NaturalOrder.
 */
#include "listing/natural_order.h"

#include <gtest/gtest.h>

#include <random>

namespace tavolin {
namespace {

// Only the sign of a comparison has a meaning, so results are reduced to -1, 0 or 1 before they
// are compared.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(NaturalOrder, ComparesLikeTheLogicalOrder) {
  struct Case { const char* a; const char* b; int sign; };
  const Case cases[] = {
      {"file9", "file10", -1},   {"File2.txt", "file10.txt", -1}, {"abc", "ABC", 0},
      {"a", "b", -1},            {"x", "x1", -1},                 {"img 2", "img 12", -1},
      {"e", "\xC3\xA9", -1},     {"\xC3\xA9", "f", -1},           {"", "a", -1},
      {"v1.10", "v1.9", 1},
  };
  NaturalOrder order;
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(order.Compare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // Swapping the names must flip the sign; a sort needs that.
    EXPECT_EQ(Sign(order.Compare(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, InvalidUtf8ComparesAsReplacementCharacter) {
  NaturalOrder order;
  EXPECT_EQ(order.Compare("a\xFF", "a\xEF\xBF\xBD"), 0);
  EXPECT_EQ(order.SortKey("a\xFF"), order.SortKey("a\xEF\xBF\xBD"));
  EXPECT_LT(order.Compare("a", "a\xFF"), 0);
}

// Sorting compares keys instead of calling the collator; the two must agree,
// also on digits, case, blanks, punctuation and broken bytes.
TEST(NaturalOrder, SortKeysAgreeWithCompare) {
  const std::string pieces[] = {"a", "A", "b", "1", "01", "10", "9", " ", "-", "/", ".",
                                "\xC3\xA4", "\xFF", "\xC3", "z", "_"};
  // The fixed seed gives the same names in each run, so a failure can be repeated.
  std::mt19937 random(7);
  const auto make = [&] {
    std::string text;
    // Zero to four pieces, so empty and equal names turn up too.
    const int length = static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  NaturalOrder order;
  NaturalOrder copy(order);
  for (int i = 0; i < 3000; ++i) {
    const std::string a = make();
    const std::string b = make();
    const int by_keys = Sign(order.SortKey(a).compare(order.SortKey(b)));
    ASSERT_EQ(Sign(order.Compare(a, b)), by_keys) << '"' << a << "\" vs \"" << b << '"';
    ASSERT_EQ(Sign(copy.Compare(a, b)), by_keys);
  }
}

}  // namespace
}  // namespace tavolin
