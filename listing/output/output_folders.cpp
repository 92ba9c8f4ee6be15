/*
 * Opens the output folder once, then makes and opens the bucket folders step by step, each by a
 * single name relative to its parent's descriptor. The constructor only keeps its error;
 * OpenBuckets reports that error before it makes anything. OpenBuckets also fills the list that
 * Bucket and BucketPaths read, so it has to run before them.
 */
#include "listing/output/output_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "listing/links.h"
#include "listing/output/replacing_file.h"

namespace tavolin {
namespace {

// O_NOFOLLOW guards only the last part of a path; a single name opened from a parent descriptor
// has no earlier part that could be a link.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

FolderDescriptor::~FolderDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
  // Without this test a move onto itself would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FolderDescriptor OpenFolderNoFollow(const std::string& path) {
  std::string plain = path;
  // "out/" would follow a link named out; "out" with O_NOFOLLOW does not.
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  // c_str() ends at the first NUL, so a name holding one would open a different, shorter path. No
  // system call has failed here, so errno is set by hand for the caller.
  if (plain.empty() || plain.find('\0') != std::string::npos) {
    errno = ENOENT;
    return FolderDescriptor();
  }
  int fd = -1;
  do {
    fd = ::open(plain.c_str(), kFolderFlags);
  } while (fd < 0 && errno == EINTR);
  return FolderDescriptor(fd);
}

FolderDescriptor OpenSubfolderNoFollow(int parent, const std::string& name) {
  int fd = -1;
  do {
    fd = ::openat(parent, name.c_str(), kFolderFlags);
  } while (fd < 0 && errno == EINTR);
  return FolderDescriptor(fd);
}

OutputFolders::OutputFolders(const std::string& outputFolder)
    : main_(OpenFolderNoFollow(outputFolder)) {
  // A link as the output folder itself: ELOOP says too little.
  if (!main_.IsOpen()) mainError_ = errno == ELOOP ? ENOTDIR : errno;
  if (main_.IsOpen()) RemoveDeadTemporaries(main_.get());
}

namespace {

// Makes `name` below `parent` where missing and opens it without following a
// link; a link or a file there is refused (ENOTDIR).
FolderDescriptor MakeAndOpen(int parent, const std::string& name) {
  ::mkdirat(parent, name.c_str(), 0777);
  // The open alone decides: it succeeds whether mkdirat made the folder or found it already there.
  FolderDescriptor folder = OpenSubfolderNoFollow(parent, name);
  if (!folder.IsOpen() && errno == ELOOP) errno = ENOTDIR;
  return folder;
}

}  // namespace

bool OutputFolders::OpenBuckets(const Links& links, uint64_t last, std::string& failedPath,
                                int& error) {
  if (!main_.IsOpen()) {
    failedPath = links.BucketRootPath();
    error = mainError_;
    return false;
  }
  const std::string root = links.BucketRootPath();
  // Takes the last part of the path. Without a slash, npos + 1 wraps to 0 and the whole name is
  // used.
  bucketRoot_ = MakeAndOpen(main_.get(), root.substr(root.rfind('/') + 1));
  if (!bucketRoot_.IsOpen()) {
    failedPath = root;
    error = errno;
    return false;
  }
  // Starting empty keeps bucket n at index n, also on a repeated call. `last` is included, so 0
  // makes one bucket. A failure at bucket 3 leaves 0 to 2 open, and BucketPaths still lists them.
  buckets_.clear();
  for (uint64_t bucket = 0; bucket <= last; ++bucket) {
    FolderDescriptor folder = MakeAndOpen(bucketRoot_.get(), std::to_string(bucket));
    if (!folder.IsOpen()) {
      failedPath = links.BucketFolderPath(bucket);
      error = errno;
      return false;
    }
    RemoveDeadTemporaries(folder.get());
    buckets_.push_back(std::move(folder));
  }
  return true;
}

int OutputFolders::Bucket(uint64_t bucket) const {
  return bucket < buckets_.size() ? buckets_[bucket].get() : -1;
}

std::vector<std::string> OutputFolders::BucketPaths(const Links& links) const {
  std::vector<std::string> paths;
  if (!bucketRoot_.IsOpen()) return paths;
  paths.push_back(links.BucketRootPath());
  for (uint64_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    paths.push_back(links.BucketFolderPath(bucket));
  }
  return paths;
}

}  // namespace tavolin
