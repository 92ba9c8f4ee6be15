#include "listing/output_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

#include "base/file_reader.h"
#include "listing/links.h"
#include "listing/replacing_file.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr std::string_view kHeader =
    "# Pages and folders written by Vornat Tavolin; the next run removes those it no longer "
    "writes.\n";
constexpr size_t kMaxRecordBytes = size_t{256} << 20;
constexpr size_t kRecordChunkBytes = size_t{1} << 20;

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

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// TITLE + EXT, TITLE + ".css" or TITLE + "-" + id + EXT: the names of pages
// and style sheets, whatever the extension was when they were written.
bool IsPageName(std::string_view name, std::string_view title) {
  if (!name.starts_with(title)) return false;
  std::string_view rest = name.substr(title.size());
  if (rest.starts_with('-')) {
    rest.remove_prefix(1);
    const size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return false;
    rest.remove_prefix(digits);
  }
  return rest.starts_with('.');
}

// Only names a run of this title can write: the main page, folder pages and
// style sheet beside it, and the bucket folders with their pages. An edited
// record can therefore never make a run remove anything else.
bool IsOwnEntry(const Entry& entry, const std::string& title) {
  PathParts parts;
  if (!SplitOwnPath(entry.path, parts)) return false;
  const auto& part = parts.part;
  const bool inBucketRoot =
      part[0].size() == title.size() + 2 && part[0].starts_with(title) && part[0].ends_with("--");
  if (entry.kind == EntryKind::kFolder) {
    return inBucketRoot && (parts.count == 1 || (parts.count == 2 && AllDigits(part[1])));
  }
  if (parts.count == 1) return IsPageName(part[0], title);
  return parts.count == 3 && inBucketRoot && AllDigits(part[1]) && IsPageName(part[2], title);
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
                                  NamePool& names) {
  const std::string& folder = project.OUTPUT_FOLDER;
  std::vector<Entry> entries;
  entries.reserve(written.FileCount() + written.folders.size());
  const auto add = [&](EntryKind kind, std::string_view path) {
    if (!path.starts_with(folder)) return;
    const Entry entry{kind, path.substr(folder.size())};
    if (IsOwnEntry(entry, project.OUTPUT_TITLE)) {
      entries.push_back({kind, names.Add(entry.path)});
    }
  };
  VisitWrittenFiles(project, written, [&](std::string_view path) { add(EntryKind::kFile, path); });
  for (const std::string& path : written.folders) add(EntryKind::kFolder, path);
  SortUnique(entries);
  return entries;
}

// The earlier record's own entries, sorted, as views of `bytes`.
std::vector<Entry> ReadRecord(const std::string& path, const std::string& title,
                              std::string& bytes) {
  std::vector<Entry> entries;
  if (ReadRegularFile(path, bytes, kMaxRecordBytes) != ReadResult::kRead) {
    bytes.clear();
    return entries;
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    if (line.size() < 3 || line[1] != ' ' || (line[0] != 'F' && line[0] != 'D')) continue;
    const Entry entry{line[0] == 'F' ? EntryKind::kFile : EntryKind::kFolder, line.substr(2)};
    if (IsOwnEntry(entry, title)) entries.push_back(entry);
  }
  SortUnique(entries);
  return entries;
}

// Opens each folder of `parts` but the last below `base` without following a
// link, so a removal never reaches outside the output folder.
int OpenParentFolder(int base, const PathParts& parts) {
  int fd = ::dup(base);
  for (size_t i = 0; i + 1 < parts.count && fd >= 0; ++i) {
    const std::string name(parts.part[i]);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

void Remove(int outputFolder, const Entry& entry) {
  PathParts parts;
  if (!SplitOwnPath(entry.path, parts)) return;
  const int parent = OpenParentFolder(outputFolder, parts);
  if (parent < 0) return;
  const std::string name(parts.part[parts.count - 1]);
  ::unlinkat(parent, name.c_str(), entry.kind == EntryKind::kFolder ? AT_REMOVEDIR : 0);
  ::close(parent);
}

void RemoveStale(const std::string& folder, const std::vector<Entry>& stale) {
  if (stale.empty()) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  for (const Entry& entry : stale) {
    if (entry.kind == EntryKind::kFile) Remove(fd, entry);
  }
  // Deepest folders first; a folder that still holds anything stays.
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
    if (it->kind == EntryKind::kFolder) Remove(fd, *it);
  }
  ::close(fd);
}

// Written in chunks: the record of a million pages is never one string, and
// a record whose lines have not changed is left as it is.
void WriteRecord(const std::string& path, const std::vector<Entry>& entries) {
  ReplacingFile file;
  if (!file.Open(path)) return;
  std::string text(kHeader);
  for (const Entry& entry : entries) {
    text += entry.kind == EntryKind::kFile ? "F " : "D ";
    text += entry.path;
    text += '\n';
    if (text.size() >= kRecordChunkBytes) {
      if (!file.Write(text)) return;
      text.clear();
    }
  }
  if (file.Write(text)) file.Commit();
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

void UpdateOutputRecord(const CProject& project, const WrittenOutput& written, bool complete) {
  NamePool names;
  const std::vector<Entry> now = EntriesWritten(project, written, names);
  const std::string recordPath = OutputRecordPath(project);
  std::string bytes;
  const std::vector<Entry> before = ReadRecord(recordPath, project.OUTPUT_TITLE, bytes);
  if (complete) {
    std::vector<Entry> stale;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(stale));
    RemoveStale(project.OUTPUT_FOLDER, stale);
    WriteRecord(recordPath, now);
  } else {
    std::vector<Entry> both;
    std::set_union(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(both));
    WriteRecord(recordPath, both);
  }
}

}  // namespace tavolin
