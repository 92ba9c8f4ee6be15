/*
 * Runs HttpGet against a local TestHttpServer that each network test sets up for itself, and
 * checks RedirectSchemes on plain strings. A test first registers an answer under a name, then
 * requests server.Url(name) and reads status, body, failure and error from the HttpResult. Apart
 * from good answers, the cases cover the body cap, redirects and a table of failures that must
 * leave the body empty.
 */
#include "base/http_client.h"

#include <gtest/gtest.h>

#include "base/test_http_server.h"

namespace tavolin {
namespace {

using testing::TestHttpServer;

TEST(HttpClient, ReturnsBodyAndAsksForAFreshAnswer) {
  TestHttpServer server;
  server.Serve("plain", "hello");
  const HttpResult result = HttpGet(server.Url("plain"));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "hello");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/plain");
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
  EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Vornat Tavolin/3.4");
}

TEST(HttpClient, RedirectsFromHttpsStayOnHttps) {
  EXPECT_EQ(RedirectSchemes("https://tavolin.example.com/download/"), "https");
  EXPECT_EQ(RedirectSchemes("HTTPS://tavolin.example.com/"), "https");
  EXPECT_EQ(RedirectSchemes("http://tavolin.example.com/"), "http,https");
  // A bare "https:" does not count as an https address and gets the wider list, while the
  // upper-case address above does count.
  EXPECT_EQ(RedirectSchemes("https:"), "http,https");
}

TEST(HttpClient, KeepsBinaryBytesAndFollowsARedirect) {
  TestHttpServer server;
  std::string bytes;
  // All 256 byte values, so a NUL, a line end or a high byte lost on the way shows up in the
  // comparison.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  server.Serve("binary", bytes);
  server.ServeRedirect("moved", "/binary");
  const HttpResult result = HttpGet(server.Url("moved"));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, bytes);
}

TEST(HttpClient, BodyUpToTheCapIsAcceptedOneByteMoreIsNot) {
  TestHttpServer server;
  server.ServeStream("exact", 1000, false);
  server.ServeStream("over", 1001, false);
  HttpOptions options;
  options.max_body_bytes = 1000;
  EXPECT_EQ(HttpGet(server.Url("exact"), options).body.size(), 1000u);
  // The cap is inclusive: 1000 bytes pass, 1001 fail, and the body then comes back empty, not cut
  // to 1000 bytes.
  const HttpResult over = HttpGet(server.Url("over"), options);
  EXPECT_EQ(over.failure, HttpFailure::kTooLarge);
  EXPECT_TRUE(over.body.empty());
}

TEST(HttpClient, FailuresEndEveryBadAnswer) {
  TestHttpServer server;
  server.Serve("gone", "no", 404);
  server.Serve("broken", "oops", 500);
  server.ServeStream("huge", 50u * 1024 * 1024, false);
  server.ServeStream("huge-announced", 50u * 1024 * 1024, true);
  server.ServeStall("stall");
  // The target is the entry itself, so the chain has no end and only a redirect limit can give the
  // expected failure.
  server.ServeRedirect("loop", "/loop");
  server.ServeRedirect("to-file", "file:///etc/passwd");
  const std::string refused = "http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) + "/";

  HttpOptions options;
  // Bounds the stalled answer to one second. No body cap is set here, so both 50 MiB answers
  // depend on the default cap being smaller.
  options.total_timeout = std::chrono::seconds(1);
  struct Case { std::string url; HttpFailure failure; };
  const Case cases[] = {
      {server.Url("gone"), HttpFailure::kHttpStatus},
      {server.Url("broken"), HttpFailure::kHttpStatus},
      {server.Url("huge"), HttpFailure::kTooLarge},
      {server.Url("huge-announced"), HttpFailure::kTooLarge},
      {server.Url("stall"), HttpFailure::kTimeout},
      {server.Url("loop"), HttpFailure::kTooManyRedirects},
      {server.Url("to-file"), HttpFailure::kUnsupportedProtocol},
      {"file:///etc/passwd", HttpFailure::kUnsupportedProtocol},
      {refused, HttpFailure::kConnect},
  };
  for (const auto& c : cases) {
    const HttpResult result = HttpGet(c.url, options);
    EXPECT_EQ(result.failure, c.failure) << c.url << ": " << result.error;
    EXPECT_FALSE(result.ok()) << c.url;
    EXPECT_TRUE(result.body.empty()) << c.url;
  }
}

}  // namespace
}  // namespace tavolin
