// A small blocking HTTP(S) GET client on libcurl. Every request is bounded in
// time and in memory, so a start never hangs on the network.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavolin {

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{10000};  // the whole request, body included
  size_t max_body_bytes = 1024 * 1024;              // a longer body is a failure
  long max_redirects = 5;
};

enum class HttpFailure {
  kNone,
  kTimeout,
  kConnect,           // refused, unreachable, or the host name did not resolve
  kTooLarge,          // body beyond max_body_bytes
  kTooManyRedirects,
  kUnsupportedProtocol,
  kHttpStatus,        // status 400 or above
  kOther,
};

struct HttpResult {
  HttpFailure failure = HttpFailure::kNone;
  long status = 0;    // last HTTP status seen, 0 when none
  std::string body;   // raw bytes; empty on failure
  std::string error;  // readable reason on failure

  bool ok() const { return failure == HttpFailure::kNone; }
};

// The schemes a redirect may lead to: "https" for a request that starts on
// https (never down to plain http), else "http,https".
std::string_view RedirectSchemes(std::string_view url);

// GET of an http or https address (redirects only to those schemes too, and
// from https only to https), through
// the proxy that the environment names (http_proxy, https_proxy, no_proxy, ...),
// asking caches for a fresh answer. Safe to call from several threads.
HttpResult HttpGet(const std::string& url, const HttpOptions& options = {});

}  // namespace tavolin
