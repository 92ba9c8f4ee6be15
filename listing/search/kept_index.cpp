/*
 * Decides whether an index on disk can stay as it is. The head file is read first and must carry
 * the expected opening and fingerprint; its counts then give the names of the other files, and
 * each of these must exist. One mismatch or missing file gives no index at all, never a partial
 * one.
 */
#include "listing/search/kept_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/file_reader.h"
#include "listing/search/index_format.h"

namespace tavolin {
namespace {

// The value of `key` in the head's object, quotes taken off.
std::string HeadField(const std::string& head, std::string_view key) {
  const std::string start = "\"" + std::string(key) + "\":";
  const size_t at = head.find(start);
  if (at == std::string::npos) return "";
  const size_t from = at + start.size();
  // For a quoted value the search starts at its closing quote, so commas inside stay part of it:
  // "own":"3,17" gives 3,17.
  const size_t end = head.find_first_of(",}", head[from] == '"' ? head.find('"', from + 1) : from);
  std::string value = head.substr(from, end == std::string::npos ? 0 : end - from);
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::optional<KeptIndex> FindKeptIndex(const std::string& pathStart, const std::string& nameStart,
                                       int outputFolder, std::string_view fingerprint) {
  std::string head;
  if (ReadRegularFile(pathStart + ".js", head, 1 << 20) != ReadResult::kRead) return std::nullopt;
  if (!head.starts_with("\xEF\xBB\xBFtavolinSearch.head({\"version\":2,") ||
      HeadField(head, "tree") != fingerprint) {
    return std::nullopt;
  }
  const std::string parts = HeadField(head, "parts");
  const std::string shards = HeadField(head, "shards");
  const std::string entries = HeadField(head, "entries");
  // Checked before std::stoul, which would throw on text that is no number.
  if (!IsDigits(parts) || !IsDigits(shards) || !IsDigits(entries)) return std::nullopt;
  std::vector<std::string> names;
  for (size_t n = 0, count = std::stoul(parts); n < count; ++n)
    names.push_back("-e" + std::to_string(n));
  for (size_t n = 0, count = std::stoul(shards); n < count; ++n)
    names.push_back("-t" + std::to_string(n));
  const std::string own = HeadField(head, "own");
  // An empty list adds nothing, but an empty item between two commas fails IsDigits. With parts 2,
  // shards 1 and own "7" the names are -e0, -e1, -t0 and -p7.
  for (size_t from = 0; from < own.size();) {
    const size_t end = std::min(own.find(',', from), own.size());
    const std::string piece = own.substr(from, end - from);
    if (!IsDigits(piece)) return std::nullopt;
    names.push_back("-p" + piece);
    from = end + 1;
  }
  // The empty name stands for the head file itself.
  names.push_back("");
  KeptIndex kept;
  for (const std::string& name : names) {
    const std::string file = nameStart + name + ".js";
    // Going through the descriptor looks in the folder the run holds, even if its path has come to
    // name another. A link counts as there without being followed.
    const bool there = outputFolder >= 0
                           ? ::faccessat(outputFolder, file.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0
                           : ::access((pathStart + name + ".js").c_str(), F_OK) == 0;
    if (!there) return std::nullopt;
    kept.files.push_back(pathStart + name + ".js");
  }
  kept.entries = std::stoul(entries);
  return kept;
}

}  // namespace tavolin
