// The natural order of the search's results, and the quick comparison that
// decides it from the names' bytes where it can.
#include "listing/search/search_order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavolin {
namespace {

std::u16string KeyOf(std::string_view name, bool slash) {
  std::u16string folded;
  std::u16string key;
  AppendSortKey(name, folded, key);
  if (slash) key += u'/';
  return key;
}

TEST(SearchOrder, NumbersCountAsNumbers) {
  const std::vector<std::string> inOrder = {
      "a", "A 2",    "a 09",   "a 10", "a 0010b", "a 100", "a/", "eta", "\xC3\xA9t\xC3\xA9",
      "f", "file 9", "file 10"};
  for (size_t i = 0; i + 1 < inOrder.size(); ++i) {
    const bool slash = inOrder[i] == "a/";
    const std::string name = slash ? "a" : inOrder[i];
    EXPECT_LE(KeyOf(name, slash), KeyOf(inOrder[i + 1], false))
        << inOrder[i] << " / " << inOrder[i + 1];
  }
}

// Wherever the quick comparison answers, it answers as the keys compare;
// it answers for plain names. Random names from pieces that fold in awkward
// ways: upper case, leading zeros, accents composed and combining, a letter
// that folds to two, bytes that are not UTF-8, digits beyond ASCII.
TEST(SearchOrder, TheQuickComparisonAgreesWithTheKeys) {
  const std::vector<std::string> pieces = {
      "a",           "B",        "z",        "0",        "00",   "1",        "9",
      "10",          " ",        ".",        "/",        "~",    "-",        "\xC3\xA9",
      "e\xCC\x81",   "\xCC\x81", "\xC3\x9F", "\xC4\xB0", "\xFF", "\xD9\xA3", "\xEF\xBC\x91",
      "\xE2\x80\xA8"};
  std::mt19937 random(20261214);
  const auto name = [&] {
    std::string made;
    const size_t count = random() % 6;
    for (size_t i = 0; i < count; ++i) made += pieces[random() % pieces.size()];
    return made;
  };
  size_t answered = 0;
  for (int round = 0; round < 40000; ++round) {
    const std::string a = name();
    const std::string b = random() % 4 == 0 ? a + name() : name();
    const bool slashA = random() % 3 == 0;
    const bool slashB = random() % 3 == 0;
    const auto quick = CompareAsciiSortKeys(a, slashA, b, slashB);
    if (!quick) continue;
    ++answered;
    EXPECT_EQ(*quick, KeyOf(a, slashA) <=> KeyOf(b, slashB)) << a << " | " << b;
  }
  EXPECT_GT(answered, 10000u);
  EXPECT_TRUE(CompareAsciiSortKeys("photo 0012.JPG", false, "Photo 12.jpg", false) ==
              std::strong_ordering::equal);
  EXPECT_FALSE(CompareAsciiSortKeys("caf\xC3\xA9", false, "cafe", false));
}

}  // namespace
}  // namespace tavolin
