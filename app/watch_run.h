// tabulet --watch: a complete run, then the listing kept current as the tree
// changes, until SIGTERM or SIGINT.
#pragma once

#include <string>

namespace tavolin {

class Platform;

struct WatchRequest {
  std::string project_path;
  double settle_seconds = 2;   // changes gathered this long before an update
  double rescan_minutes = 10;  // folders that cannot be watched are read this often
};

int RunWatch(const WatchRequest& request, Platform& platform);

}  // namespace tavolin
