/*
 * Checks the update check from the HTTP request to the question put to the user. A local
 * TestHttpServer serves the descriptions, FetchUpdateInfo turns them into five numbers, and
 * ShowUpdateNotice decides from these whether to ask through a FakePrompt. Routes must be set
 * before the fetch, because an unknown path is answered with 404. The failure cases use the same
 * path, to show that a failed fetch leads to no question.
 */
#include "base/update_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/test_http_server.h"

namespace tavolin {
namespace {

using testing::TestHttpServer;

// Gives the same answer to each question and records both questions and opened addresses, so a
// test can tell not being asked from having said no.
class FakePrompt : public UpdatePrompt {
 public:
  explicit FakePrompt(bool answer) : answer_(answer) {}
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    questions.emplace_back(std::string(caption) + "|" + std::string(text));
    return answer_;
  }
  void OpenUrl(std::string_view url) override { opened.emplace_back(url); }

  std::vector<std::string> questions;
  std::vector<std::string> opened;

 private:
  bool answer_;
};

bool SameInfo(const UpdateInfo& a, const UpdateInfo& b) {
  return a.V == b.V && a.M == b.M && a.B == b.B && a.R == b.R && a.Y == b.Y;
}

// The value-initialized state, which is also what a failed fetch must leave behind.
constexpr UpdateInfo kNone{};

// A literal with embedded NUL bytes, all of it.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // Building the string from the pointer alone would stop at the first NUL. N counts the closing
  // NUL of the literal, hence N - 1.
  return std::string(literal, N - 1);
}

TEST(UpdateCheck, DescriptionsAreReadAndNewerVersionsOffered) {
  struct Case {
    const char* name;
    std::string body;
    bool found;
    UpdateInfo info;  // expected afterwards
    bool notice;
  };
  // Versions compare as numbers, so 3.10.0 is newer than 3.4.0, although "10" sorts before "4" as
  // text. One missing or empty element, or a number of -1, makes the whole description fail. Text
  // that is no number reads as 0 and 4x as 4, while values beyond 32 bits stop at the limits.
  const Case cases[] = {
      {"same version", "<V>3</V><M>4</M><B>0</B><R>6</R><Y>2020</Y>", true, {3, 4, 0, 6, 2020}, false},
      {"newer build", "<V>3</V><M>4</M><B>1</B><R>6</R><Y>2020</Y>", true, {3, 4, 1, 6, 2020}, true},
      {"minor 10", "<V>3</V><M>10</M><B>0</B><R>6</R><Y>2020</Y>", true, {3, 10, 0, 6, 2020}, true},
      {"lower-case tags", "<v>3</v>\r\n<m>4</m>\r\n<b>1</b><r>6</R><y>2020</y>", true, {3, 4, 1, 6, 2020}, true},
      {"other text and blanks", "Tavolin\n<V> +3 </V><M>4x</M><B>1</B><R>6</R><Y>2020</Y>\n", true, {3, 4, 1, 6, 2020}, true},
      {"missing R", "<V>9</V><M>0</M><B>0</B><Y>2020</Y>", false, kNone, false},
      {"empty element", "<V>9</V><M></M><B>0</B><R>6</R><Y>2020</Y>", false, kNone, false},
      {"closing tag first", "</V><V>9<M>0</M><B>0</B><R>6</R><Y>2020</Y>", false, kNone, false},
      {"a number of -1", "<V>9</V><M>-1</M><B>0</B><R>6</R><Y>2020</Y>", false, kNone, false},
      {"not numbers", "<V>x</V><M>y</M><B>z</B><R>6</R><Y>2020</Y>", true, {0, 0, 0, 6, 2020}, false},
      {"beyond 32 bits", "<V>99999999999</V><M>99999999999</M><B>99999999999</B><R>6</R><Y>2020</Y>",
       true, {INT32_MAX, INT32_MAX, INT32_MAX, 6, 2020}, true},
      {"below 32 bits", "<V>-99999999999</V><M>4</M><B>0</B><R>6</R><Y>2020</Y>",
       true, {INT32_MIN, 4, 0, 6, 2020}, false},
      {"binary bytes around",
       Bytes("\0\xFF\xFE<V>3</V>\x80<M>4</M>\0<B>1</B><R>6</R><Y>2020</Y>\xC3"), true,
       {3, 4, 1, 6, 2020}, true},
      {"binary only", Bytes("\0\x01\xFF<\x00/>\xC3\xA4"), false, kNone, false},
  };
  TestHttpServer server;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A folder of its own for each case lets one server hold all the descriptions, as the file
    // name is the same for all.
    const std::string folder = "case" + std::to_string(i) + "/";
    server.Serve(folder + "download/online-update-KELO.txt", cases[i].body);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    UpdateInfo info{1, 2, 3, 4, 5};  // an incomplete description must not leave these behind
    EXPECT_EQ(FetchUpdateInfo(server.Url("case" + std::to_string(i) + "/"), "KELO", info), c.found)
        << c.name;
    EXPECT_TRUE(SameInfo(info, c.info)) << c.name;
    FakePrompt prompt(true);
    // Called whether or not the fetch succeeded, so the numbers alone must prevent a notice after
    // a failure. The prompt would say yes, but only the question counts here.
    ShowUpdateNotice(info, "Update", "Download?", "https://download.example/", prompt);
    EXPECT_EQ(prompt.questions.size(), c.notice ? 1u : 0u) << c.name;
  }
}

TEST(UpdateCheck, NoticeAsksAndOpensTheDownloadPageOnlyOnYes) {
  const UpdateInfo newer{3, 4, 1, 6, 2020};
  FakePrompt yes(true);
  ShowUpdateNotice(newer, "Caption", "Text", "https://download.example/", yes);
  EXPECT_EQ(yes.questions, std::vector<std::string>{"Caption|Text"});
  EXPECT_EQ(yes.opened, std::vector<std::string>{"https://download.example/"});

  FakePrompt no(false);
  ShowUpdateNotice(newer, "Caption", "Text", "https://download.example/", no);
  EXPECT_EQ(no.questions.size(), 1u);
  EXPECT_TRUE(no.opened.empty());

  FakePrompt unknown(true);
  // The 9 alone would be newer, but a -1 in any of the compared places must prevent the question.
  ShowUpdateNotice(UpdateInfo{9, -1, 0, 6, 2020}, "Caption", "Text", "u", unknown);
  EXPECT_TRUE(unknown.questions.empty());
}

TEST(UpdateCheck, FailedRequestsGiveNoNumbersAndNoNotice) {
  TestHttpServer server;
  server.ServeStall("stall/download/online-update-KELO.txt");
  // No length is announced, so the client cannot refuse the 50 MiB by the header and has to give
  // up while reading.
  server.ServeStream("huge/download/online-update-KELO.txt", 50u * 1024 * 1024, false);
  HttpOptions options;
  // The stalled path sends nothing until the server is destroyed, so without a limit the fetch
  // would depend on the client's default timeout.
  options.total_timeout = std::chrono::seconds(1);
  const std::string bases[] = {
      server.Url("missing/"),  // 404
      server.Url("stall/"),
      server.Url("huge/"),
      "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/",
  };
  for (const auto& base : bases) {
    UpdateInfo info;
    EXPECT_FALSE(FetchUpdateInfo(base, "KELO", info, options)) << base;
    EXPECT_TRUE(SameInfo(info, kNone)) << base;
    FakePrompt prompt(true);
    ShowUpdateNotice(info, "Update", "Download?", "u", prompt);
    EXPECT_TRUE(prompt.questions.empty()) << base;
  }
}

TEST(UpdateCheck, FirstStartRequestNamesProductAndLanguage) {
  TestHttpServer server;
  // No route is served, so these requests get a 404. They are recorded all the same, and that is
  // what this test looks at.
  SendFirstStartRequest(server.Url(), "KELO", "EN");
  SendFirstStartRequest(server.Url(), "KELO", "DE");
  SendFirstStartRequest(server.Url("sub"), "KELO", "EN");  // configured without the final slash
  UpdateInfo info;
  FetchUpdateInfo(server.Url(), "KELO", info);

  std::vector<std::string> paths;
  for (const auto& request : server.Requests()) paths.push_back(request.path);
  // The order holds only if each call has finished its request before it returns. The third entry
  // shows that a missing slash after the base is added.
  EXPECT_EQ(paths, (std::vector<std::string>{"/install/KELO-EN", "/install/KELO-DE",
                                             "/sub/install/KELO-EN",
                                             "/download/online-update-KELO.txt"}));
}

}  // namespace
}  // namespace tavolin
