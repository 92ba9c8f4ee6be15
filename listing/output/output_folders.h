// The output folder and the bucket folders of one run, held open: every page,
// the style sheet and the listing file is made, linked and renamed relative
// to these descriptors, never by a path the kernel walks again. A folder
// swapped for a link during the run is therefore never written through; the
// pages go on into the folder that was opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavolin {

class Links;

// An open folder descriptor, closed with its owner.
class FolderDescriptor {
 public:
  FolderDescriptor() = default;
  explicit FolderDescriptor(int fd) : fd_(fd) {}
  ~FolderDescriptor();
  FolderDescriptor(FolderDescriptor&& other) noexcept;
  FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
  FolderDescriptor(const FolderDescriptor&) = delete;
  FolderDescriptor& operator=(const FolderDescriptor&) = delete;

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens `path` as a folder, never through a link at its last part (a final
// "/" is ignored for that). Sets errno and returns an empty descriptor when
// it cannot.
FolderDescriptor OpenFolderNoFollow(const std::string& path);
// Opens the folder `name` below `parent`, never through a link.
FolderDescriptor OpenSubfolderNoFollow(int parent, const std::string& name);

class OutputFolders {
 public:
  // Opens the project's output folder; a failure is kept and given to every
  // page that is opened in it.
  explicit OutputFolders(const std::string& outputFolder);

  int Main() const { return main_.get(); }
  int MainError() const { return mainError_; }

  // Makes where missing and opens the bucket root and the bucket folders
  // 0 to `last`. False when one cannot be made or opened, or is not a folder
  // (a link is never entered): `failedPath` and `error` name it.
  bool OpenBuckets(const Links& links, uint64_t last, std::string& failedPath, int& error);
  // The bucket folder's descriptor, or -1 when it was not opened.
  int Bucket(uint64_t bucket) const;
  // The bucket folders opened, full paths, for the record.
  std::vector<std::string> BucketPaths(const Links& links) const;

 private:
  FolderDescriptor main_;
  int mainError_ = 0;
  FolderDescriptor bucketRoot_;
  std::vector<FolderDescriptor> buckets_;
};

}  // namespace tavolin
