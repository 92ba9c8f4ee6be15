/*
 * Writes the folder tree as one JSON document: a head with title, main page and time, then a flat
 * array of folders with their files. WriteJsonListing makes a JsonWriter for the run, whose Write
 * opens the file, walks the tree and commits. The text gathers in buffer_, and Flush hands it to
 * file_, keeping in ok_ whether a write has failed. Cancelling ends the walk with unfinished JSON,
 * so the file is then abandoned, not committed.
 */
#include "listing/json_listing.h"

#include <ctime>
#include <deque>
#include <limits>
#include <vector>

#include "base/json_string.h"
#include "base/text.h"
#include "listing/links.h"
#include "listing/output/replacing_file.h"
#include "listing/tree/tree.h"
#include "listing/tree/tree_index.h"
#include "listing/work.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr size_t kFlushSize = size_t{1} << 20;
constexpr size_t kNone = TreeIndex::kNone;

bool ValidUtf8(std::string_view text) {
  while (!text.empty()) {
    bool valid = true;
    const size_t length =
        static_cast<unsigned char>(text.front()) < 0x80 ? 1 : Utf8SequenceAt(text, valid);
    if (!valid) return false;
    text.remove_prefix(length);
  }
  return true;
}

void AppendHex(std::string& out, std::string_view bytes) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
}

class JsonWriter {
 public:
  JsonWriter(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel)
      : project_(project),
        folders_(tree.Folders),
        cancel_(cancel),
        links_(project),
        index_(tree.Folders) {}

  // True also when the run was cancelled, as that is no failure to report; false when opening, a
  // write or the commit failed.
  bool Write(const std::string& path, int folder) {
    const bool opened =
        folder >= 0 ? file_.OpenAt(folder, project_.OUTPUT_TITLE + ".json") : file_.Open(path);
    if (!opened) return false;
    // The size is checked after a file's entry is added, so the spare quarter leaves room for the
    // text that passes the mark.
    buffer_.reserve(kFlushSize + kFlushSize / 4);
    WriteTop();
    if (Cancelled()) {
      file_.Abandon();
      return true;
    }
    Flush();
    // After a failed write the && skips Commit.
    return ok_ && file_.Commit() != ReplacingFile::Outcome::kFailed;
  }
  const std::string& Error() const { return file_.error(); }

 private:
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  void WriteTop() {
    buffer_ += "{\"format\":\"tavolin-listing\",\"version\":1,\"title\":";
    AppendJsonString(buffer_, project_.TEXT_MAINTITLE, JsonForm::kFile);
    buffer_ += ",\"main_page\":";
    AppendJsonString(buffer_, project_.OUTPUT_TITLE + project_.OUTPUT_EXT, JsonForm::kFile);
    // Read once, so that the text and the seconds name the same moment.
    const auto now = static_cast<int64_t>(std::time(nullptr));
    buffer_ += ",\"generated\":\"" + IsoUtc(now) +
               "\",\"generated_seconds\":" + std::to_string(now) + ",\"folders\":[";
    WriteFolders();
    buffer_ += "\n]}\n";
  }

  // Depth first, parents before children, as the pages list them; an explicit
  // stack, so that no depth of tree exhausts the call stack.
  void WriteFolders() {
    const size_t root = index_.PositionOf(kRootId);
    if (root == kNone) return;
    struct Pending {
      size_t position;
      size_t pathLength;  // of the parent's path
    };
    std::vector<Pending> pending{{root, 0}};
    std::vector<bool> seen(folders_.size(), false);
    std::string path;
    bool first = true;
    while (!pending.empty() && !Cancelled()) {
      const Pending next = pending.back();
      pending.pop_back();
      // A folder reached a second time is skipped, so a loop of parents cannot keep the walk
      // going.
      if (seen[next.position]) continue;
      seen[next.position] = true;
      const CFolderNode& folder = folders_[next.position];
      // Cuts path back to the parent's, which is still its beginning, as only folders below that
      // parent were written since. After /a/b/, a sibling c with pathLength 3 leaves /a/ and gives
      // /a/c/.
      path.resize(next.pathLength);
      path += folder.Id == kRootId ? std::string("/") : folder.Name + "/";
      if (!first) buffer_ += ',';
      first = false;
      WriteFolder(folder, path);
      const auto& children = index_.ChildrenOf(next.position);
      // Pushed last to first, so that the stack gives them back in their order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (ListedInParent(folders_[*it])) pending.push_back({*it, path.size()});
      }
    }
  }

  void WriteFolder(const CFolderNode& folder, const std::string& path) {
    const bool root = folder.Id == kRootId;
    buffer_ += "\n{\"id\":" + std::to_string(folder.Id) +
               ",\"parent\":" + std::to_string(root ? 0 : folder.ParentId) + ",\"name\":";
    AppendName(root ? std::string_view() : std::string_view(folder.Name));
    buffer_ += ",\"path\":";
    AppendJsonString(buffer_, path, JsonForm::kFile);
    buffer_ += ",\"page\":";
    AppendJsonString(buffer_, PageOf(folder.Id), JsonForm::kFile);
    // The seconds stay exact even where IsoUtc falls back to its fixed text.
    buffer_ += ",\"modified\":\"" + IsoUtc(folder.Modified) +
               "\",\"modified_seconds\":" + std::to_string(folder.Modified) +
               ",\"total_size\":" + std::to_string(folder.TotalSize) +
               ",\"total_files\":" + std::to_string(folder.TotalFiles) +
               ",\"own_size\":" + std::to_string(folder.OwnSize) +
               ",\"own_files\":" + std::to_string(folder.OwnFiles) + ",\"files\":[";
    bool first = true;
    for (const CFileEntry& file : folder.Files) {
      // Leaves the array open; Write sees the same flag and abandons the file.
      if (Cancelled()) return;
      buffer_ += first ? "\n" : ",\n";
      first = false;
      buffer_ += "{\"name\":";
      AppendName(file.Name);
      buffer_ += ",\"size\":" + std::to_string(file.Size) + ",\"modified\":\"" +
                 IsoUtc(file.Modified) +
                 "\",\"modified_seconds\":" + std::to_string(file.Modified) + "}";
      if (buffer_.size() >= kFlushSize) Flush();
    }
    buffer_ += "]}";
  }

  // The name as text; a name that is not valid UTF-8 also as its bytes in hex.
  void AppendName(std::string_view name) {
    AppendJsonString(buffer_, name, JsonForm::kFile);
    if (ValidUtf8(name)) return;
    buffer_ += ",\"name_hex\":\"";
    AppendHex(buffer_, name);
    buffer_ += '"';
  }

  // The page that shows the folder, relative to the output folder.
  std::string PageOf(uint64_t id) const {
    const std::string main = project_.OUTPUT_TITLE + project_.OUTPUT_EXT;
    switch (project_.TABLE_MODE) {
      case 0:
        // In mode 0 FolderHref gives only a fragment, so the page goes before it: list.html and
        // #F12F make list.html#F12F.
        return main + links_.FolderHref(id);
      case 2:
      case 3:
        return links_.FolderHref(id);
      default:
        return main;
    }
  }

  void Flush() {
    // Once ok_ is false nothing more is written, but the buffer is still emptied, so it does not
    // keep growing for the rest of the walk.
    if (ok_ && !buffer_.empty()) ok_ = file_.Write(buffer_);
    buffer_.clear();
  }

  // Project, tree and flag are held by reference and must outlive the writer; index_ gives
  // positions in folders_, so the tree must not change meanwhile.
  const CProject& project_;
  const std::deque<CFolderNode>& folders_;
  std::atomic<bool>& cancel_;
  const Links links_;
  const TreeIndex index_;
  ReplacingFile file_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace

bool JsonListingOn(const CProject& project) { return project.OUTPUT_JSON == "Y"; }

std::string JsonListingPath(const CProject& project) {
  return project.OUTPUT_FOLDER + project.OUTPUT_TITLE + ".json";
}

std::string IsoUtc(int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[64] = "1970-01-01T00:00:00Z";
  // gmtime_r fails when the year does not fit an int; the epoch text set above then stays.
  if (gmtime_r(&time, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  }
  return text;
}

bool WriteJsonListing(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel,
                      RunReporter& reporter, int outputFolder) {
  const std::string path = JsonListingPath(project);
  JsonWriter writer(project, tree, cancel);
  if (writer.Write(path, outputFolder)) return true;
  // A failure here cancels the whole run through the shared flag; a run already cancelled returned
  // true above and is not reported.
  cancel = true;
  reporter.FileNotWritten(path, writer.Error());
  return false;
}

}  // namespace tavolin
