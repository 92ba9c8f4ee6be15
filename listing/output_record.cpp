#include "listing/output_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "app/file_reader.h"
#include "listing/replacing_file.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr std::string_view kHeader =
    "# Pages and folders written by Vornat Tavolin; the next run removes those it no longer "
    "writes.\n";
constexpr size_t kMaxRecordBytes = size_t{256} << 20;

enum class EntryKind { kFile, kFolder };

struct Entry {
  EntryKind kind;
  std::string path;  // relative to the output folder
  auto operator<=>(const Entry&) const = default;
};

std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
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
bool IsPageName(std::string_view name, const std::string& title) {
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

bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// Only names a run of this title can write: the main page, folder pages and
// style sheet beside it, and the bucket folders with their pages. An edited
// record can therefore never make a run remove anything else.
bool IsOwnEntry(const Entry& entry, const std::string& title) {
  const std::vector<std::string_view> parts = Split(entry.path);
  for (const std::string_view part : parts) {
    if (!PlainName(part)) return false;
  }
  const std::string bucketRoot = title + "--";
  if (entry.kind == EntryKind::kFolder) {
    return parts[0] == bucketRoot && (parts.size() == 1 || (parts.size() == 2 && AllDigits(parts[1])));
  }
  if (parts.size() == 1) return IsPageName(parts[0], title);
  return parts.size() == 3 && parts[0] == bucketRoot && AllDigits(parts[1]) &&
         IsPageName(parts[2], title);
}

std::string Relative(const std::string& path, const std::string& folder) {
  return path.starts_with(folder) ? path.substr(folder.size()) : std::string();
}

std::set<Entry> ReadRecord(const std::string& path, const std::string& title) {
  std::set<Entry> entries;
  std::string bytes;
  if (ReadRegularFile(path, bytes, kMaxRecordBytes) != ReadResult::kRead) {
    return entries;
  }
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    if (line.size() < 3 || line[1] != ' ' || (line[0] != 'F' && line[0] != 'D')) continue;
    Entry entry{line[0] == 'F' ? EntryKind::kFile : EntryKind::kFolder,
                std::string(line.substr(2))};
    if (IsOwnEntry(entry, title)) entries.insert(std::move(entry));
  }
  return entries;
}

// Opens each folder of `parts` but the last below `base` without following a
// link, so a removal never reaches outside the output folder.
int OpenParentFolder(int base, const std::vector<std::string_view>& parts) {
  int fd = ::dup(base);
  for (size_t i = 0; i + 1 < parts.size() && fd >= 0; ++i) {
    const std::string name(parts[i]);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

void Remove(int outputFolder, const Entry& entry) {
  const std::vector<std::string_view> parts = Split(entry.path);
  const int parent = OpenParentFolder(outputFolder, parts);
  if (parent < 0) return;
  const std::string name(parts.back());
  ::unlinkat(parent, name.c_str(), entry.kind == EntryKind::kFolder ? AT_REMOVEDIR : 0);
  ::close(parent);
}

void RemoveStale(const std::string& folder, const std::set<Entry>& stale) {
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

void WriteRecord(const std::string& path, const std::set<Entry>& entries) {
  std::string text(kHeader);
  for (const Entry& entry : entries) {
    text += entry.kind == EntryKind::kFile ? "F " : "D ";
    text += entry.path;
    text += '\n';
  }
  ReplacingFile file;
  if (file.Open(path) && file.Write(text)) file.Commit();
}

}  // namespace

std::string OutputRecordPath(const CProject& project) {
  return project.OUTPUT_FOLDER + "." + project.OUTPUT_TITLE + ".tavolin";
}

void UpdateOutputRecord(const CProject& project, const WrittenOutput& written, bool complete) {
  const std::string& folder = project.OUTPUT_FOLDER;
  const std::string& title = project.OUTPUT_TITLE;
  std::set<Entry> now;
  const auto add = [&](EntryKind kind, const std::string& path) {
    Entry entry{kind, Relative(path, folder)};
    if (IsOwnEntry(entry, title)) now.insert(std::move(entry));
  };
  for (const std::string& path : written.files) add(EntryKind::kFile, path);
  for (const std::string& path : written.folders) add(EntryKind::kFolder, path);

  const std::string recordPath = OutputRecordPath(project);
  const std::set<Entry> before = ReadRecord(recordPath, title);
  if (complete) {
    std::set<Entry> stale;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::inserter(stale, stale.end()));
    RemoveStale(folder, stale);
  } else {
    now.insert(before.begin(), before.end());
  }
  WriteRecord(recordPath, now);
}

}  // namespace tavolin
