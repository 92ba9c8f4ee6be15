/*
 * Performs HTTP GET requests through a libcurl that is loaded with dlopen at the first request.
 * HttpGet obtains the shared function table from Curl, builds the header list and the body sink,
 * and lets Configure set the options before the transfer runs. During the transfer AppendBody
 * collects the answer and enforces the size limit, leaving a flag in the sink that Classify later
 * reads to tell an oversized body from other write errors.
 */
#include "base/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace tavolin {
namespace {

constexpr const char* kUserAgent = "Vornat Tavolin/3.4";

// libcurl and the libraries it brings (TLS, Kerberos, LDAP) cost every start
// of the program tens of milliseconds of loading and relocating, and most runs
// never ask the network anything: the library is loaded at the first request.
struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  bool ready = false;  // loaded, every function found and curl_global_init done
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loaded once and kept: curl_global_init is not thread-safe on every build.
const CurlLibrary& Curl() {
  // A function-local static is initialised once even when several threads arrive together. A
  // failed load is kept as well, so later requests in this process do not try again.
  static const CurlLibrary curl = [] {
    CurlLibrary loaded;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return loaded;
    // The chain stops at the first missing function, so curl_global_init runs only after every
    // pointer has been found.
    loaded.ready = Find(library, "curl_global_init", loaded.global_init) &&
                   Find(library, "curl_easy_init", loaded.easy_init) &&
                   Find(library, "curl_easy_setopt", loaded.easy_setopt) &&
                   Find(library, "curl_easy_perform", loaded.easy_perform) &&
                   Find(library, "curl_easy_getinfo", loaded.easy_getinfo) &&
                   Find(library, "curl_easy_cleanup", loaded.easy_cleanup) &&
                   Find(library, "curl_easy_strerror", loaded.easy_strerror) &&
                   Find(library, "curl_slist_append", loaded.slist_append) &&
                   Find(library, "curl_slist_free_all", loaded.slist_free_all) &&
                   loaded.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return loaded;
  }();
  return curl;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

struct BodySink {
  std::string* body;
  size_t limit;
  bool too_large = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  // Compares with the room left instead of adding, so no sum can overflow: with a limit of 100 and
  // 90 bytes held, 10 more fit and 11 are refused. The min keeps the subtraction from wrapping
  // below zero.
  if (bytes > sink->limit - std::min(sink->limit, sink->body->size())) {
    sink->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body->append(data, bytes);
  return bytes;
}

long ClampedMillis(std::chrono::milliseconds value) {
  // curl reads 0 as "no limit"; a limit of our own must never become none.
  return static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(value.count(), 1, 86'400'000));
}

HttpFailure Classify(CURLcode code, bool too_large) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kConnect;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::kTooLarge;
    case CURLE_WRITE_ERROR:
      // curl reports a write error when AppendBody takes fewer bytes than offered; the flag shows
      // that the limit was the reason.
      return too_large ? HttpFailure::kTooLarge : HttpFailure::kOther;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpFailure::kTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::kUnsupportedProtocol;
    default:
      return HttpFailure::kOther;
  }
}

// A request that starts on https stays on https: a redirect down to plain
// http would hand the answer to anyone on the way.
CURLcode RestrictToHttp(CURL* curl, const std::string& url) {
  const bool secure = RedirectSchemes(url) == "https";
#if LIBCURL_VERSION_NUM >= 0x075500
  CURLcode code = Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (code == CURLE_OK) {
    code = Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  }
#else
  CURLcode code = Curl().easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
  if (code == CURLE_OK) {
    const long redirects = secure ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS);
    code = Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, redirects);
  }
#endif
  return code;
}

// Options are applied in order; the first one that curl refuses ends the setup,
// so a request never goes out with a limit silently missing.
CURLcode Configure(CURL* curl, const std::string& url, const HttpOptions& options,
                   curl_slist* headers, BodySink* sink, char* error_buffer) {
  // Set first, so that a refusal of any later option can leave its text in the buffer.
  CURLcode code = Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  // Once an option has failed, code keeps that error and each later call does nothing.
  const auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = Curl().easy_setopt(curl, option, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, kUserAgent);
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, std::max(0L, options.max_redirects));
  set(CURLOPT_CONNECTTIMEOUT_MS, ClampedMillis(options.connect_timeout));
  set(CURLOPT_TIMEOUT_MS, ClampedMillis(options.total_timeout));
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body_bytes));
  set(CURLOPT_WRITEFUNCTION, &AppendBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(sink));
  if (code == CURLE_OK) code = RestrictToHttp(curl, url);
  return code;
}

HttpResult Failed(HttpFailure failure, std::string error, long status = 0) {
  HttpResult result;
  result.failure = failure;
  result.status = status;
  result.error = std::move(error);
  return result;
}

std::string ErrorText(CURLcode code, const char* error_buffer) {
  // curl does not fill the buffer for every error; the generic text for the code then stands in.
  return error_buffer[0] != '\0' ? std::string(error_buffer) : Curl().easy_strerror(code);
}

}  // namespace

// Anything that does not start with https, including a text too short to hold the prefix, may be
// redirected to both schemes.
std::string_view RedirectSchemes(std::string_view url) {
  static constexpr std::string_view kHttps = "https://";
  if (url.size() < kHttps.size()) return "http,https";
  for (size_t i = 0; i < kHttps.size(); ++i) {
    const char c = url[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != kHttps[i]) return "http,https";
  }
  return "https";
}

HttpResult HttpGet(const std::string& url, const HttpOptions& options) {
  const CurlLibrary& library = Curl();
  if (!library.ready) return Failed(HttpFailure::kOther, "libcurl could not be loaded");

  // Everything the handle points at is declared before it, so it outlives the handle.
  HeaderList headers(nullptr, library.slist_free_all);
  for (const char* line : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
    // slist_append returns the head of the list, or null while leaving the old list intact, so
    // headers keeps ownership until the call has succeeded.
    curl_slist* extended = library.slist_append(headers.get(), line);
    if (extended == nullptr) return Failed(HttpFailure::kOther, "out of memory");
    // The head may be the same pointer as before; releasing first keeps reset from freeing the
    // list just extended.
    headers.release();
    headers.reset(extended);
  }
  std::string body;
  BodySink sink{&body, options.max_body_bytes};
  char error_buffer[CURL_ERROR_SIZE] = {};

  EasyHandle curl(library.easy_init(), library.easy_cleanup);
  if (!curl) return Failed(HttpFailure::kOther, "curl_easy_init failed");
  CURLcode code = Configure(curl.get(), url, options, headers.get(), &sink, error_buffer);
  if (code != CURLE_OK) return Failed(HttpFailure::kOther, ErrorText(code, error_buffer));

  code = library.easy_perform(curl.get());
  // Stays 0 when no response arrived, for instance after a failed connection.
  long status = 0;
  library.easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    return Failed(Classify(code, sink.too_large), ErrorText(code, error_buffer), status);
  }
  // By default curl counts an error status as a completed transfer, so it is turned into a failure
  // here and the body is dropped.
  if (status >= 400) {
    return Failed(HttpFailure::kHttpStatus, "HTTP status " + std::to_string(status), status);
  }
  HttpResult result;
  result.status = status;
  result.body = std::move(body);
  return result;
}

}  // namespace tavolin
