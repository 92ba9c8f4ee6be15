// Checks the two language files that ship in res/: every entry the program
// reads is there, the project defaults are valid codes, web addresses survive
// the loader's address guard, and the German file is a real translation.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/language_table.h"

namespace tavolin {
namespace {

// Every entry the program reads, grouped by where it is shown.
constexpr int kUsedEntries[] = {
    // project name without file, options caption, main window buttons and prompts
    0, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 211,
    // web site, download page, help, update notice
    30, 31, 34, 40, 41,
    // settings page: files, command line, table headers
    50, 51, 52, 53, 54, 55, 56, 57, 71, 72, 73, 123, 124, 125, 165, 166, 167, 185, 186, 187,
    240, 241, 242, 400, 401, 402, 403, 404, 405, 406, 640,
    // settings page: source
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 74, 75, 76, 77, 78, 508, 226, 227, 228,
    229, 340, 341, 342, 343, 344, 345, 346, 347, 360, 361, 362, 363, 364, 365, 366, 367,
    // settings page: table
    79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 113,
    118, 119, 120, 121, 122, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 272, 273, 274,
    275, 276,
    // settings page: links
    126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143,
    144, 145, 146, 147, 148, 149, 150, 151, 277, 500, 501, 502, 503, 504, 505, 506, 507,
    // settings page: sizes and dates
    168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 182, 183, 184, 248, 249, 250,
    251, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288,
    // settings page: texts
    188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205,
    206, 207, 208, 209, 289, 290,
    // settings page: style sheet
    243, 244, 245, 246, 247, 252, 253, 254, 255, 257, 258, 259, 260, 261, 262, 263, 264, 265,
    266, 267, 268, 269, 270, 271, 420, 421, 422, 423, 424, 425, 426, 427, 428, 429, 430, 431,
    432, 433, 434, 435, 436, 437,
    // settings page: the page-form switches (modern look, filter and sort, JSON listing)
    650, 651, 652, 653, 654, 655, 656, 657, 658, 659, 660, 661, 662, 663, 664,
    // settings page: the search over all folders
    810, 811, 812, 813, 814,
    // help pages of the settings page, a help page that is not installed
    380, 381, 382, 383, 384, 385, 386, 780,
    // list editor, text prompt, options dialog
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 114, 115, 116, 117, 154,
    161, 162, 163, 164,
    // text prompt: values refused for the generated pages
    610, 611, 612, 613,
    // project file filter, run prompts, generation dialog, page file filter
    210, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225,
    // files a run cannot write, the output folder, the run's phase, the first-start question
    700, 701, 702, 703, 704, 705, 706, 707, 710, 711, 712, 715, 716,
    // project defaults
    300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317,
    318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331};

constexpr int kAddressEntries[] = {30, 31};
// F1 and the seven help links of the settings page.
constexpr int kHelpEntries[] = {34, 380, 381, 382, 383, 384, 385, 386};

class ShippedLanguageFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    englishOk_ = LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/english.lang", english_);
    germanOk_ = LoadLanguageFile(TAVOLIN_SOURCE_DIR "/res/deutsch.lang", german_);
  }
  void SetUp() override {
    ASSERT_TRUE(englishOk_);
    ASSERT_TRUE(germanOk_);
  }

  static inline CLanguageTable english_;
  static inline CLanguageTable german_;
  static inline bool englishOk_ = false;
  static inline bool germanOk_ = false;
};

TEST_F(ShippedLanguageFiles, NoEntryIsRejectedAndNoEscapeIsLeft) {
  for (const CLanguageTable* table : {&english_, &german_}) {
    for (int n = 0; n < CLanguageTable::kSize; ++n) {
      const std::string& text = table->Text(n);
      EXPECT_NE(text, "ERROR-INVALID-URL:DAMAGED-LANGUAGE-FILE") << "entry " << n;
      EXPECT_EQ(text.find('\\'), std::string::npos) << "entry " << n << ": " << text;
    }
  }
}

TEST_F(ShippedLanguageFiles, EveryUsedEntryIsDefined) {
  for (const int n : kUsedEntries) {
    EXPECT_FALSE(english_.Text(n).empty()) << "english entry " << n;
    EXPECT_FALSE(german_.Text(n).empty()) << "german entry " << n;
  }
}

TEST_F(ShippedLanguageFiles, AddressesPointToTheProductSite) {
  for (const CLanguageTable* table : {&english_, &german_}) {
    for (const int n : kAddressEntries) {
      EXPECT_TRUE(table->Text(n).starts_with("https://tavolin.example.com/"))
          << "entry " << n << ": " << table->Text(n);
    }
  }
}

// Each language's help entries name its own bundled pages, which ship in res/help/.
TEST_F(ShippedLanguageFiles, HelpEntriesNameBundledPagesOfTheirLanguage) {
  for (const auto& [table, folder] : {std::pair{&english_, "en/"}, std::pair{&german_, "de/"}}) {
    for (const int n : kHelpEntries) {
      const std::string& page = table->Text(n);
      EXPECT_TRUE(page.starts_with(folder)) << "entry " << n << ": " << page;
      EXPECT_TRUE(std::filesystem::is_regular_file(TAVOLIN_SOURCE_DIR "/res/help/" + page))
          << "entry " << n << ": " << page;
    }
  }
}

TEST_F(ShippedLanguageFiles, DefaultsAreValidCodes) {
  const std::set<std::string> date_formats = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  for (const CLanguageTable* table : {&english_, &german_}) {
    EXPECT_TRUE(date_formats.contains(table->Text(318))) << table->Text(318);
    EXPECT_TRUE(table->Text(328) == "P" || table->Text(328) == "C" || table->Text(328) == "I");
    for (const int n : {330, 331}) {
      EXPECT_TRUE(table->Text(n) == "Y" || table->Text(n) == "N") << "entry " << n;
    }
    // Style-sheet values go into the page unchanged; they must not end a rule.
    for (int n = 311; n <= 327; ++n) {
      if (n == 318) continue;
      EXPECT_EQ(table->Text(n).find_first_of(";{}<>"), std::string::npos) << "entry " << n;
    }
  }
  EXPECT_EQ(english_.Text(311), "\"Segoe UI\", Arial, Helvetica, sans-serif");
}

TEST_F(ShippedLanguageFiles, FileFiltersArePairsEndedByTwoBars) {
  for (const CLanguageTable* table : {&english_, &german_}) {
    for (const int n : {210, 225}) {
      const std::string& filter = table->Text(n);
      ASSERT_TRUE(filter.ends_with("||")) << filter;
      const std::string_view pairs(filter.data(), filter.size() - 2);
      size_t bars = 0;
      for (const char c : pairs) bars += c == '|' ? 1 : 0;
      EXPECT_EQ(bars % 2, 1U) << filter;  // description|pattern|description|pattern
    }
  }
  EXPECT_NE(english_.Text(210).find("*.kelo"), std::string::npos);
  EXPECT_NE(english_.Text(225).find("*.html"), std::string::npos);
}

TEST_F(ShippedLanguageFiles, GermanTranslatesTheUserInterface) {
  // Addresses, the "OK" buttons and the style and code defaults are the same
  // in both languages; every other text shown to the user differs.
  const std::set<int> same = {30, 31, 102, 116};
  for (const int n : kUsedEntries) {
    if (same.contains(n) || (n >= 300 && n <= 331)) continue;
    EXPECT_NE(english_.Text(n), german_.Text(n)) << "entry " << n;
  }
  EXPECT_EQ(german_.Text(11), "Öffnen");
  EXPECT_EQ(german_.Text(211), "Das Projekt hat ungespeicherte Änderungen.\nMöchten Sie sie speichern?");
}

}  // namespace
}  // namespace tavolin
