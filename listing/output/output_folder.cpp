/*
 * Looks at the output folder with stat and makes it with mkdir, giving back a state or a reason
 * text. Both entry points first strip final slashes, so that the folder above can be found by
 * cutting the path at its last slash. Checking makes nothing, and making does not rely on an
 * earlier check.
 */
#include "listing/output/output_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tavolin {
namespace {

std::string WithoutFinalSlashes(const std::string& folder) {
  // The first character stays, so "//" ends as "/" and not as an empty name.
  std::string bare = folder;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  return bare;
}

// The folder above `bare`; "." for a relative name without slash.
std::string ParentOf(const std::string& bare) {
  const size_t slash = bare.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return bare.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeOneLevel(const std::string& bare, std::string& reason) {
  // EEXIST counts as success when a folder is there, so another process may make the same level
  // first.
  if (::mkdir(bare.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(bare))) return true;
  reason = std::strerror(errno);
  return false;
}

bool MakeWithParents(const std::string& bare, std::string& reason) {
  if (IsFolder(bare)) return true;
  const std::string parent = ParentOf(bare);
  // With only "a" present, "a/b/c" makes "a/b", then "a/b/c". "/" and "." are their own parents,
  // which ends the recursion.
  if (parent != bare && !IsFolder(parent) && !MakeWithParents(parent, reason)) return false;
  return MakeOneLevel(bare, reason);
}

}  // namespace

OutputFolderCheck CheckOutputFolder(const std::string& folder) {
  const std::string bare = WithoutFinalSlashes(folder);
  struct stat info {};
  if (::stat(bare.c_str(), &info) == 0) {
    return {S_ISDIR(info.st_mode) ? OutputFolderState::kReady : OutputFolderState::kNotAFolder, {}};
  }
  const int error = errno;
  if (error == ENOENT) {
    return {
        IsFolder(ParentOf(bare)) ? OutputFolderState::kMissing : OutputFolderState::kParentMissing,
        {}};
  }
  // ENOTDIR comes from a part above the last, as in "out/x" where "out" is a file.
  if (error == ENOTDIR) return {OutputFolderState::kParentMissing, {}};
  return {OutputFolderState::kUnusable, std::strerror(error)};
}

std::string MakeOutputFolder(const std::string& folder, bool with_parents) {
  const std::string bare = WithoutFinalSlashes(folder);
  std::string reason;
  const bool made = with_parents ? MakeWithParents(bare, reason) : MakeOneLevel(bare, reason);
  return made ? std::string() : reason;
}

}  // namespace tavolin
