#include "listing/output/output_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <map>
#include <string_view>

#include "listing/links.h"
#include "listing/output/output_folders.h"
#include "listing/output/output_record_names.h"
#include "listing/output/replacing_file.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr std::string_view kHeader =
    "# Pages and folders written by Vornat Tavolin; the next run removes those it no longer "
    "writes.\n";
constexpr size_t kMaxRecordBytes = size_t{256} << 20;
constexpr size_t kRecordChunkBytes = size_t{1} << 20;
// An edited record cannot make the name test slow.
constexpr size_t kMostExtensions = 8;

enum class EntryKind { kFile, kFolder };

// A record line: a view of a name this run made, or of the earlier record's
// bytes. Ordered by kind, then by path: the order of the record's lines.
struct Entry {
  EntryKind kind;
  std::string_view path;  // relative to the output folder
  auto operator<=>(const Entry&) const = default;
};

// Names kept in large blocks that never move, so that views of them stay
// valid: one allocation per megabyte of names instead of one per name.
class NamePool {
 public:
  std::string_view Add(std::string_view name) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < name.size()) {
      blocks_.emplace_back().reserve(std::max(kBlockBytes, name.size()));
    }
    std::string& block = blocks_.back();
    const size_t at = block.size();
    block.append(name);
    return std::string_view(block).substr(at, name.size());
  }

 private:
  static constexpr size_t kBlockBytes = size_t{1} << 20;
  std::deque<std::string> blocks_;
};

// The most parts an own entry has: bucket root, bucket, page.
constexpr size_t kMostParts = 3;
struct PathParts {
  std::array<std::string_view, kMostParts> part;
  size_t count = 0;
};

// False when `path` has more than kMostParts parts or a part that is not a
// plain name (empty, "." or "..", or holding a NUL).
bool SplitOwnPath(std::string_view path, PathParts& parts) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (parts.count == kMostParts || part.empty() || part == "." || part == ".." ||
        part.find('\0') != std::string_view::npos) {
      return false;
    }
    parts.part[parts.count++] = part;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Only names of the exact shapes a run of this title writes.
bool IsOwnEntry(const Entry& entry, const RecordNameRules& rules) {
  PathParts parts;
  if (!SplitOwnPath(entry.path, parts)) return false;
  const auto& part = parts.part;
  if (parts.count == 1) {
    return entry.kind == EntryKind::kFile ? IsOwnFileName(part[0], rules)
                                          : IsOwnBucketRootName(part[0], rules);
  }
  if (!IsOwnBucketRootName(part[0], rules) || !IsOwnBucketName(part[1])) return false;
  if (entry.kind == EntryKind::kFolder) return parts.count == 2;
  return parts.count == 3 && IsOwnBucketPageName(part[2], part[1], rules);
}

void SortUnique(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
}

template <typename Visit>
void VisitWrittenFiles(const CProject& project, const WrittenOutput& written, Visit visit) {
  for (const std::string& path : written.files) visit(std::string_view(path));
  const Links links(project);
  for (uint64_t id = 0; id < written.folderPages.size(); ++id) {
    if (!written.folderPages[id]) continue;
    visit(std::string_view(links.FolderPagePath(id)));
  }
}

// This run's own entries, sorted, their names in `names`.
std::vector<Entry> EntriesWritten(const CProject& project, const WrittenOutput& written,
                                  const RecordNameRules& rules, NamePool& names) {
  const std::string& folder = project.OUTPUT_FOLDER;
  std::vector<Entry> entries;
  entries.reserve(written.FileCount() + written.folders.size());
  const auto add = [&](EntryKind kind, std::string_view path) {
    if (!path.starts_with(folder)) return;
    const Entry entry{kind, path.substr(folder.size())};
    if (IsOwnEntry(entry, rules)) entries.push_back({kind, names.Add(entry.path)});
  };
  VisitWrittenFiles(project, written, [&](std::string_view path) { add(EntryKind::kFile, path); });
  for (const std::string& path : written.folders) add(EntryKind::kFolder, path);
  SortUnique(entries);
  return entries;
}

// Reads the record in the output folder, never through a link and never
// waiting on a FIFO: anything but a regular file counts as no record.
bool ReadRecordFile(int folder, const std::string& name, std::string& bytes) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= kMaxRecordBytes;
  if (read) {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return read;
}

template <typename Visit>
void ForEachLine(std::string_view bytes, Visit visit) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    visit(bytes.substr(start, end - start));
    start = end + 1;
  }
}

// The page extensions the record names ("E .html" lines), added to `rules`.
void ReadExtensions(std::string_view bytes, RecordNameRules& rules) {
  ForEachLine(bytes, [&rules](std::string_view line) {
    if (!line.starts_with("E ") || rules.extensions.size() >= kMostExtensions) return;
    const std::string_view extension = line.substr(2);
    if (!IsRecordableExtension(extension)) return;
    if (std::find(rules.extensions.begin(), rules.extensions.end(), extension) ==
        rules.extensions.end()) {
      rules.extensions.emplace_back(extension);
    }
  });
}

// The earlier record's own entries, sorted, as views of `bytes`.
std::vector<Entry> ParseRecord(std::string_view bytes, const RecordNameRules& rules) {
  std::vector<Entry> entries;
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.size() < 3 || line[1] != ' ' || (line[0] != 'F' && line[0] != 'D')) return;
    const Entry entry{line[0] == 'F' ? EntryKind::kFile : EntryKind::kFolder, line.substr(2)};
    if (IsOwnEntry(entry, rules)) entries.push_back(entry);
  });
  SortUnique(entries);
  return entries;
}

// The names in `folder`, sorted: where a record names more entries of one
// folder than a few, one listing of the folder replaces a system call for
// each, so a record of millions of planted lines costs no more than the
// folder holds.
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

constexpr size_t kDirectRemovals = 64;

// Removes those of `names` that are in `folder` (folders with AT_REMOVEDIR,
// only when empty).
void RemoveNames(int folder, const std::vector<std::string_view>& names, int flags) {
  if (names.size() <= kDirectRemovals) {
    for (const std::string_view name : names) ::unlinkat(folder, std::string(name).c_str(), flags);
    return;
  }
  const std::vector<std::string> present = NamesIn(folder);
  for (const std::string_view name : names) {
    if (std::binary_search(present.begin(), present.end(), name)) {
      ::unlinkat(folder, std::string(name).c_str(), flags);
    }
  }
}

// A bucket root, bucket or page named in a stale entry, grouped by folder.
struct StaleNames {
  std::vector<std::string_view> files;  // beside the main page
  std::vector<std::string_view> roots;  // bucket roots
  // Per bucket root and bucket: the pages, and whether the bucket itself goes.
  std::map<std::string_view,
           std::map<std::string_view, std::pair<std::vector<std::string_view>, bool>>>
      buckets;
};

StaleNames GroupStale(const std::vector<Entry>& stale) {
  StaleNames names;
  for (const Entry& entry : stale) {
    PathParts parts;
    if (!SplitOwnPath(entry.path, parts)) continue;
    const auto& part = parts.part;
    if (parts.count == 1) {
      (entry.kind == EntryKind::kFile ? names.files : names.roots).push_back(part[0]);
    } else if (parts.count == 2) {
      names.buckets[part[0]][part[1]].second = true;
    } else {
      names.buckets[part[0]][part[1]].first.push_back(part[2]);
    }
  }
  return names;
}

// Every folder is opened relative to its parent and never through a link, so
// a removal never reaches outside the output folder; no name is looked up
// more than once.
void RemoveStale(int outputFolder, const std::vector<Entry>& stale) {
  if (stale.empty()) return;
  const StaleNames names = GroupStale(stale);
  RemoveNames(outputFolder, names.files, 0);
  for (const auto& [root, buckets] : names.buckets) {
    const FolderDescriptor rootFolder = OpenSubfolderNoFollow(outputFolder, std::string(root));
    if (!rootFolder.IsOpen()) continue;
    std::vector<std::string> present;
    if (buckets.size() > kDirectRemovals) present = NamesIn(rootFolder.get());
    std::vector<std::string_view> emptied;
    for (const auto& [bucket, content] : buckets) {
      if (!present.empty() && !std::binary_search(present.begin(), present.end(), bucket)) continue;
      const FolderDescriptor bucketFolder =
          OpenSubfolderNoFollow(rootFolder.get(), std::string(bucket));
      if (!bucketFolder.IsOpen()) continue;
      RemoveNames(bucketFolder.get(), content.first, 0);
      if (content.second) emptied.push_back(bucket);
    }
    // A folder that still holds anything stays.
    RemoveNames(rootFolder.get(), emptied, AT_REMOVEDIR);
  }
  RemoveNames(outputFolder, names.roots, AT_REMOVEDIR);
}

// Written in chunks: the record of a million pages is never one string, and
// a record whose lines have not changed is left as it is. The reason when it
// cannot be written.
std::string WriteRecord(int folder, const std::string& name, const RecordNameRules& rules,
                        const std::vector<Entry>& entries) {
  ReplacingFile file;
  if (!file.OpenAt(folder, name)) return file.error();
  std::string text(kHeader);
  for (const std::string& extension : rules.extensions) text += "E " + extension + "\n";
  for (const Entry& entry : entries) {
    text += entry.kind == EntryKind::kFile ? "F " : "D ";
    text += entry.path;
    text += '\n';
    if (text.size() >= kRecordChunkBytes) {
      if (!file.Write(text)) return file.error();
      text.clear();
    }
  }
  if (!file.Write(text) || file.Commit() == ReplacingFile::Outcome::kFailed) return file.error();
  return {};
}

RecordNameRules RulesOf(const CProject& project) {
  RecordNameRules rules{project.OUTPUT_TITLE, {}};
  rules.extensions.push_back(project.OUTPUT_EXT);
  return rules;
}

std::string RecordProblem(const CProject& project, const std::string& reason) {
  return "cannot write the record " + OutputRecordPath(project) + " (" + reason +
         "); pages an earlier run wrote and this one no longer writes may stay";
}

// Reads the earlier record, then writes `now` (with the earlier entries too
// unless `complete`), removing first what only the earlier record names when
// `complete`.
std::string Update(const CProject& project, const WrittenOutput& written, bool complete,
                   int outputFolder) {
  FolderDescriptor own;
  if (outputFolder < 0) {
    own = OpenFolderNoFollow(project.OUTPUT_FOLDER);
    if (!own.IsOpen()) return {};  // every page failed already, and said so
    outputFolder = own.get();
  }
  const std::string name = "." + project.OUTPUT_TITLE + ".tavolin";
  RecordNameRules rules = RulesOf(project);
  std::string bytes;
  ReadRecordFile(outputFolder, name, bytes);
  RecordNameRules earlierRules = rules;
  ReadExtensions(bytes, earlierRules);
  NamePool names;
  const std::vector<Entry> now = EntriesWritten(project, written, rules, names);
  const std::vector<Entry> before = ParseRecord(bytes, earlierRules);
  std::string reason;
  if (complete) {
    std::vector<Entry> stale;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(stale));
    RemoveStale(outputFolder, stale);
    reason = WriteRecord(outputFolder, name, rules, now);
  } else {
    std::vector<Entry> both;
    std::set_union(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(both));
    reason = WriteRecord(outputFolder, name, earlierRules, both);
  }
  return reason.empty() ? std::string() : RecordProblem(project, reason);
}

}  // namespace

size_t WrittenOutput::FileCount() const {
  return files.size() + static_cast<size_t>(std::count(folderPages.begin(), folderPages.end(), true));
}

std::vector<std::string> WrittenFilePaths(const CProject& project, const WrittenOutput& written) {
  std::vector<std::string> paths;
  VisitWrittenFiles(project, written, [&paths](std::string_view path) { paths.emplace_back(path); });
  return paths;
}

std::string OutputRecordPath(const CProject& project) {
  return project.OUTPUT_FOLDER + "." + project.OUTPUT_TITLE + ".tavolin";
}

std::string RecordPlannedOutput(const CProject& project, const WrittenOutput& planned,
                                int outputFolder) {
  return Update(project, planned, false, outputFolder);
}

std::string UpdateOutputRecord(const CProject& project, const WrittenOutput& written, bool complete,
                               int outputFolder) {
  return Update(project, written, complete, outputFolder);
}

}  // namespace tavolin
