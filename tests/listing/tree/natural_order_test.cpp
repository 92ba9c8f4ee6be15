/*
 * Checks the natural order of names and that the different ways to compute it agree. Compare is
 * tested on fixed pairs and then serves as the measure for SortKey, for the keys of AppendAsciiKey
 * and for CompareAscii. AsciiNameSorter is in turn held against a stable sort that uses
 * CompareAscii. Names the ASCII functions cannot handle must be refused by them. The random names
 * come from generators with fixed seeds, so that a failure can be repeated.
 */
#include "listing/tree/natural_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace tavolin {
namespace {

// Reduces a comparison to -1, 0 or 1, because the size of a result carries no meaning and may
// differ between two ways of comparing.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(NaturalOrder, ComparesLikeTheLogicalOrder) {
  struct Case { const char* a; const char* b; int sign; };
  // Digits compare by value, so "v1.10" comes after "v1.9" although the byte "1" is less than "9".
  // An accented e falls between "e" and "f", not behind "z" as its bytes would put it.
  const Case cases[] = {
      {"file9", "file10", -1},   {"File2.txt", "file10.txt", -1}, {"abc", "ABC", 0},
      {"a", "b", -1},            {"x", "x1", -1},                 {"img 2", "img 12", -1},
      {"e", "\xC3\xA9", -1},     {"\xC3\xA9", "f", -1},           {"", "a", -1},
      {"v1.10", "v1.9", 1},
  };
  NaturalOrder order;
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(order.Compare(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(order.Compare(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(NaturalOrder, InvalidUtf8ComparesAsReplacementCharacter) {
  NaturalOrder order;
  EXPECT_EQ(order.Compare("a\xFF", "a\xEF\xBF\xBD"), 0);
  EXPECT_EQ(order.SortKey("a\xFF"), order.SortKey("a\xEF\xBF\xBD"));
  // The replacement character counts as a character: were it ignored, the two names would tie.
  EXPECT_LT(order.Compare("a", "a\xFF"), 0);
}

// Sorting compares keys instead of calling the collator; the two must agree,
// also on digits, case, blanks, punctuation and broken bytes.
TEST(NaturalOrder, SortKeysAgreeWithCompare) {
  // Joined at random, the pieces make numbers with leading zeros, such as "01" and "10" giving
  // "0110", and sequences cut short, such as \xC3 before "a". Names have 0 to 4 pieces, so empty
  // ones occur as well.
  const std::string pieces[] = {"a", "A", "b", "1", "01", "10", "9", " ", "-", "/", ".",
                                "\xC3\xA4", "\xFF", "\xC3", "z", "_"};
  std::mt19937 random(7);
  const auto make = [&] {
    std::string text;
    const int length = static_cast<int>(random() % 5);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  NaturalOrder order;
  // A copy must give the same order as the order it was made from, so both are asked about the
  // same pairs.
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

namespace tavolin {
namespace {

// The ASCII keys stand in for the collator's on most names: they must order
// and tie exactly as Compare does, digits by value, case ignored.
TEST(NaturalOrder, AsciiKeysOrderAndTieLikeTheCollator) {
  // Digits, zeros above all, are repeated to make numbers and leading zeros frequent in names of
  // at most 6 characters.
  const std::string alphabet =
      "0000111223456789aAbBzZ  --__..,,;:!?'\"()[]{}@*/\\&#%`^+<=>|~$";
  std::mt19937 random(17);
  NaturalOrder order;
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    const int length = static_cast<int>(random() % 7);
    for (int k = 0; k < length; ++k) name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  for (int c = 0x20; c < 0x7F; ++c) names.emplace_back(1, static_cast<char>(c));
  // Two numbers of 100 digits, too large for any built-in integer, which the ASCII key must still
  // order by value: the one with the nines is greater. With 101 digits a name is refused, as a
  // later test checks.
  names.push_back(std::string(100, '9'));
  names.push_back("1" + std::string(99, '0'));
  std::vector<std::string> keys;
  for (const std::string& name : names) {
    std::string key;
    ASSERT_TRUE(NaturalOrder::AppendAsciiKey(name, key)) << name;
    ASSERT_TRUE(NaturalOrder::IsAsciiName(name)) << name;
    keys.push_back(key);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // Takes about a seventh of all pairs, those whose positions leave the same remainder by 7.
    // That still includes each name against itself, and each chosen pair in both directions.
    for (size_t j = i % 7; j < names.size(); j += 7) {
      const int sign = Sign(order.Compare(names[i], names[j]));
      ASSERT_EQ(Sign(keys[i].compare(keys[j])), sign)
          << "\"" << names[i] << "\" vs \"" << names[j] << "\"";
      ASSERT_EQ(Sign(NaturalOrder::CompareAscii(names[i], names[j])), sign)
          << "\"" << names[i] << "\" vs \"" << names[j] << "\"";
    }
  }
}

// Sorting by a window of the keys past their shared beginning must give the
// order of comparing whole names, equal names by position, wherever the names
// first differ: before, inside or beyond the window, within a number.
TEST(AsciiNameSorter, OrdersAsComparingWholeNames) {
  const std::string shared = "IMG 2019-07-14 holiday at the sea ";
  // Several lists hold names that tie, where the earlier position must win. The first gives
  // positions 4, 1, 3, 0, 2: the empty name, both "a", then "b" before "B". In the third, "9 x"
  // and "009 x" tie by value.
  const std::vector<std::vector<std::string>> folders = {
      {"b", "a", "B", "a", ""},
      {shared + "b", shared + "a", shared + "A", shared + "a", shared},
      {shared + "12 x", shared + "9 x", shared + "009 x", shared + "0012 y", shared + "12"},
      {shared + "123456789012345678 a", shared + "123456789012345678 b",
       shared + "123456789012345679", shared + "12345678901234567"},
      {"x" + std::string(30, 'a') + "c", "x" + std::string(30, 'a') + "b",
       "X" + std::string(30, 'A') + "b", "x" + std::string(30, 'a')},
  };
  std::mt19937 random(5);
  std::vector<std::vector<std::string>> tables = folders;
  std::vector<std::string> generated;
  for (int i = 0; i < 400; ++i) {
    generated.push_back(shared + std::to_string(random() % 60) + (random() % 2 ? " Notes" : " notes") +
                        std::string(random() % 20, 'z') + std::to_string(random() % 3));
  }
  tables.push_back(generated);
  // One sorter serves all the tables, which differ in size, so anything left over from an earlier
  // sort would show.
  AsciiNameSorter sorter;
  for (const std::vector<std::string>& names : tables) {
    std::vector<uint32_t> expected(names.size());
    std::iota(expected.begin(), expected.end(), 0u);
    // The sort has to be stable: CompareAscii returns 0 for equal names, and stability is what
    // then keeps them by position.
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return NaturalOrder::CompareAscii(names[a], names[b]) < 0;
    });
    std::vector<uint32_t> positions;
    // The return type is spelled out because the lambda would otherwise return a copy of the
    // string, and a view of that copy would outlive it.
    sorter.Sort(names.size(), [&](size_t i) -> std::string_view { return names[i]; }, positions);
    EXPECT_EQ(positions, expected) << names.front();
  }
}

// Each name is refused for another reason: a letter beyond ASCII, a control character, a broken
// byte, a number of 101 digits. The key must come back untouched, so that a caller can go on using
// the string it was appending to.
TEST(NaturalOrder, OtherNamesAreLeftToTheCollator) {
  for (const std::string& name : std::vector<std::string>{"caf\xC3\xA9", "tab\there", "bad\xFF",
                                                         std::string(101, '7')}) {
    std::string key = "kept";
    EXPECT_FALSE(NaturalOrder::AppendAsciiKey(name, key)) << name;
    EXPECT_FALSE(NaturalOrder::IsAsciiName(name)) << name;
    EXPECT_EQ(key, "kept");
  }
}

}  // namespace
}  // namespace tavolin
