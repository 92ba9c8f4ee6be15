#include "base/update_check.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace tavolin {
namespace {

constexpr int64_t kRunningVersion = 30400;  // 3.4.0

std::string ServerAddress(const std::string& base_url, std::string_view path) {
  std::string url = base_url;
  // A configured address without the final slash would glue the path onto the host.
  if (!url.empty() && url.back() != '/') url += '/';
  url += path;
  return url;
}

// The number between the first opening and the first closing tag of `name`,
// or -1 when either is missing, the closing tag comes first, or nothing lies
// between them. `text` is already upper case.
int32_t ReadElement(std::string_view text, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const size_t open_at = text.find(open);
  const size_t close_at = text.find(close);
  if (open_at == std::string_view::npos || close_at == std::string_view::npos) return -1;
  const size_t content_at = open_at + open.size();
  if (close_at <= content_at) return -1;
  return ParseLeadingInt(text.substr(content_at, close_at - content_at));
}

}  // namespace

bool ParseUpdateInfo(std::string_view body, UpdateInfo& info) {
  const std::string text = AsciiUpper(body);
  const UpdateInfo read{ReadElement(text, "V"), ReadElement(text, "M"), ReadElement(text, "B"),
                        ReadElement(text, "R"), ReadElement(text, "Y")};
  const std::array<int32_t, 5> numbers{read.V, read.M, read.B, read.R, read.Y};
  for (const int32_t number : numbers) {
    if (number == -1) {
      info = UpdateInfo{};
      return false;
    }
  }
  info = read;
  return true;
}

bool FetchUpdateInfo(const std::string& base_url, std::string_view product_code,
                     UpdateInfo& info, const HttpOptions& options) {
  const std::string path = "download/online-update-" + std::string(product_code) + ".txt";
  const HttpResult result = HttpGet(ServerAddress(base_url, path), options);
  if (!result.ok()) return false;
  return ParseUpdateInfo(result.body, info);
}

void ShowUpdateNotice(const UpdateInfo& info, std::string_view caption, std::string_view text,
                      std::string_view download_url, UpdatePrompt& prompt) {
  if (info.V == -1 || info.M == -1 || info.B == -1) return;
  // 64-bit: a published major version near INT32_MAX must not overflow.
  const int64_t published =
      (static_cast<int64_t>(info.V) * 100 + info.M) * 100 + static_cast<int64_t>(info.B);
  if (published <= kRunningVersion) return;
  if (prompt.AskYesNo(caption, text)) prompt.OpenUrl(download_url);
}

void SendFirstStartRequest(const std::string& base_url, std::string_view product_code,
                           std::string_view language_code, const HttpOptions& options) {
  const std::string path =
      "install/" + std::string(product_code) + "-" + std::string(language_code);
  HttpGet(ServerAddress(base_url, path), options);  // the answer is of no interest
}

}  // namespace tavolin
