// Reading one folder through the scan's filters: the walk does it for every
// folder, and a watch again for a folder that changed, so both list exactly
// the same entries.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "listing/file_system.h"
#include "listing/scan/scan_filter.h"
#include "listing/scan/scan_folder_read.h"

namespace tavolin {

struct CProject;
struct RunCounters;

namespace scan {

class FilteredRead {
 public:
  FilteredRead(const CProject& project, FileSystem& fs);

  const ScanFilter& Filter() const { return filter_; }

  // The end of a folder's path in lower case, as the exclude list tests it:
  // the last ExcludeReach() bytes of the source's path followed by
  // `rel_path` ("/" for the source, "/Photos/2019/" below it). Empty without
  // an exclude list.
  std::string LowerTail(std::string_view rel_path) const;

  // Reads the open folder `handle` into `result`: the listed files sorted by
  // name, the listed sub-folders in natural order, the folder's identity.
  // `lower_tail` as LowerTail gives it.
  void Read(FolderHandle handle, std::string_view lower_tail, const std::atomic<bool>& cancel,
            RunCounters& counters, FolderResult& result, ReaderState& state) const;

  const std::string& RootLower() const { return rootLower_; }

 private:
  const ScanFilter filter_;
  FileSystem& fs_;
  std::string rootLower_;  // the source's path in lower case, with "/"
  bool excludesEverything_ = false;
  bool hasOutput_ = false;
  FolderIdentity output_;
};

}  // namespace scan
}  // namespace tavolin
