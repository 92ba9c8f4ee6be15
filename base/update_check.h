// The online update check: the newest published version, fetched from the
// vendor's server at the start of a window run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/http_client.h"

namespace tavolin {

// Newest published version; -1 everywhere when none was fetched.
struct UpdateInfo {
  int32_t V = -1;  // major
  int32_t M = -1;  // minor
  int32_t B = -1;  // build
  int32_t R = -1;  // release month
  int32_t Y = -1;  // release year
};

// What the update notice needs from the window: a yes/no question and the
// default handler for an address. Until a window exists nothing is shown.
class UpdatePrompt {
 public:
  virtual ~UpdatePrompt() = default;
  virtual bool AskYesNo(std::string_view caption, std::string_view text) = 0;
  virtual void OpenUrl(std::string_view url) = 0;
};

// base_url is the vendor server (config.ini CONFIG.UPDATEURL), ending with "/".
// A failed request leaves `info` as it was; an incomplete description sets all -1.
bool FetchUpdateInfo(const std::string& base_url, std::string_view product_code,
                     UpdateInfo& info, const HttpOptions& options = {});
// Asks and opens `download_url` when the fetched version is newer than 3.4.0.
void ShowUpdateNotice(const UpdateInfo& info, std::string_view caption, std::string_view text,
                      std::string_view download_url, UpdatePrompt& prompt);
// Tells the server about a first start; the answer and any failure are ignored.
void SendFirstStartRequest(const std::string& base_url, std::string_view product_code,
                           std::string_view language_code, const HttpOptions& options = {});

// Parses an update description; false and all -1 unless all five numbers are there.
bool ParseUpdateInfo(std::string_view body, UpdateInfo& info);

inline constexpr const char* kDefaultUpdateUrl = "https://tavolin.example.com/";

}  // namespace tavolin
