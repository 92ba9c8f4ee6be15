#include "listing/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "listing/page_test_support.h"
#include "temp_folder.h"

namespace tavolin {
namespace {

size_t EntriesIn(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

// A new file appears complete under its name; one made at the path by
// someone else while the bytes were written is replaced as a whole.
TEST(ReplacingFile, NewFileAndFileThatAppearedMeanwhile) {
  for (const bool appears : {false, true}) {
    TempFolder out{"tavolin-replace"};
    const std::string path = out.Slash() + "page.html";
    ReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Write("new page"));
    if (appears) std::ofstream(path) << "made by another run";
    EXPECT_EQ(file.Commit(), ReplacingFile::Outcome::kReplaced);
    EXPECT_EQ(testing::ReadBytes(path), "new page");
    EXPECT_EQ(EntriesIn(out.Path()), 1u);
  }
}

}  // namespace
}  // namespace tavolin
