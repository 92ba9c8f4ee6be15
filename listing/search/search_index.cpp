#include "listing/search/search_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "base/json_string.h"
#include "base/text.h"
#include "listing/format.h"
#include "listing/links.h"
#include "listing/output/page_output.h"
#include "listing/search/entry_walk.h"
#include "listing/search/index_format.h"
#include "listing/search/kept_index.h"
#include "listing/search/piece_lists.h"
#include "listing/search/search_script.h"
#include "listing/tree/tree.h"
#include "listing/tree/tree_index.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr size_t kNone = TreeIndex::kNone;

class SearchIndexWriter {
 public:
  SearchIndexWriter(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel,
                    RunReporter& reporter, int outputFolder, int languageId)
      : project_(project),
        outputFolder_(outputFolder),
        languageId_(languageId),
        folders_(tree.Folders),
        cancel_(cancel),
        links_(project),
        order_(tree.Folders),
        output_(cancel, reporter),
        utcDates_(DatesInUtc(project)),
        folderRows_(project.TABLE_MODE != 1) {
    output_.ForSmallFiles();
    nameStart_ = project.OUTPUT_TITLE + ".search";
    pathStart_ = project.OUTPUT_FOLDER + nameStart_;
  }

  SearchIndexResult Write() {
    fingerprint_ = Fingerprint();
    if (!KeptAsItIs()) WriteIndex();
    // The script follows the program, not the tree: written either way.
    if (!Cancelled()) WriteFile(pathStart_ + "-ui.js", SearchScriptFile(project_, languageId_));
    result_.unchanged += output_.PagesUnchanged();
    result_.ok = !output_.Failed();
    return std::move(result_);
  }

 private:
  void WriteIndex() {
    lists_.emplace(EntriesAtMost());
    {
      PieceFeeder feeder(*lists_);
      feeder_ = &feeder;
      Walk();
      feeder.Finish();
      feeder_ = nullptr;
    }
    if (!Cancelled()) FinishPart();
    if (!Cancelled()) WritePieces();
    if (!Cancelled()) WriteHead();
  }

  // What the index is made from, as a number: the names, sizes and times of
  // the tree as the index shows them, the folders' paths and addresses, the
  // project's codes in the head, the format.
  std::string Fingerprint() {
    // Eight bytes at a time; every field ends with a word of its last bytes
    // and their count, so "ab", "c" and "a", "bc" differ.
    uint64_t hash = 14695981039346656037ull;
    const auto word = [&hash](uint64_t value) {
      hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
      hash ^= hash >> 29;
    };
    const auto mix = [&word](std::string_view bytes) {
      size_t at = 0;
      for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t value = 0;
        std::memcpy(&value, bytes.data() + at, 8);
        word(value);
      }
      uint64_t tail = 0;
      for (; at < bytes.size(); ++at) tail = (tail << 8) | static_cast<unsigned char>(bytes[at]);
      word(tail | (uint64_t{bytes.size() % 8} << 56));
    };
    const auto number = [&word](int64_t value) { word(static_cast<uint64_t>(value)); };
    mix("3");
    for (const size_t constant :
         {kSearchPartEntries, kOwnFileChars, kShardChars, static_cast<size_t>(kBlockBits)}) {
      number(static_cast<int64_t>(constant));
    }
    number(project_.TABLE_MODE);
    for (const std::string* code :
         {&project_.OUTPUT_TITLE, &project_.OUTPUT_EXT, &project_.LINK_FILES,
          &project_.LINK_FILENAMES, &project_.LINK_LINKS, &project_.LINK_SPACES,
          &project_.MISC_SIZEUNIT, &project_.MISC_SIZETS, &project_.MISC_DATEFORMAT,
          &project_.MISC_FOLDERSIZE}) {
      mix(*code);
    }
    mix(StandardZoneOffsetText());
    for (const CFolderNode& folder : folders_) {
      number(static_cast<int64_t>(folder.Id));
      number(static_cast<int64_t>(folder.ParentId));
      mix(folder.Name);
      number(ShownTime(folder.Modified).value_or(INT64_MIN));
      number(static_cast<int64_t>(folder.TotalSize));
      for (const CFileEntry& file : folder.Files) {
        mix(file.Name);
        number(static_cast<int64_t>(file.Size));
        number(ShownTime(file.Modified).value_or(INT64_MIN));
      }
    }
    // The addresses of the folders' files, by the project's link rules.
    const size_t root = order_.PositionOf(kRootId);
    if (root != kNone) {
      std::vector<std::pair<size_t, std::string>> pending{{root, "/"}};
      while (!pending.empty()) {
        auto [position, path] = std::move(pending.back());
        pending.pop_back();
        mix(links_.FileAddressStart(path));
        for (const size_t child : order_.ChildrenOf(position)) {
          pending.emplace_back(child, path + folders_[child].Name + "/");
        }
      }
    }
    std::string text(16, '0');
    for (size_t i = 0; i < 16; ++i) text[i] = "0123456789abcdef"[(hash >> (60 - 4 * i)) & 0xF];
    return text;
  }

  // On a run over the same tree the index in place stays as it is, untouched,
  // when its head names the same fingerprint and every file it names is there.
  bool KeptAsItIs() {
    std::optional<KeptIndex> kept =
        FindKeptIndex(pathStart_, nameStart_, outputFolder_, fingerprint_);
    if (!kept) return false;
    result_.files = std::move(kept->files);
    result_.unchanged = result_.files.size();
    result_.entries = kept->entries;
    return true;
  }

  std::optional<int64_t> ShownTime(int64_t time) {
    if (utcDates_) return time;
    const std::optional<long> offset = zoneOffsets_.At(time);
    if (!offset) return std::nullopt;
    return time + *offset;
  }

  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  void Walk() {
    EntryWalk walk(folders_, order_, folderRows_);
    walk.Walk(
        cancel_,
        [this](size_t position, const std::string& path, const CFileEntry& file) {
          AddEntry(position, path, file.Name,
                   static_cast<int64_t>(
                       std::min<uint64_t>(file.Size, std::numeric_limits<int64_t>::max())),
                   file.Modified, 0);
        },
        [this](size_t position, const std::string& path, const CFolderNode& sub) {
          AddEntry(position, path, sub.Name, FolderSize(sub), sub.Modified, sub.Id);
        });
  }

  // Every file and, with folder rows, every sub-folder of every folder: no
  // fewer than the entries the walk adds.
  size_t EntriesAtMost() const {
    size_t most = 0;
    for (size_t position = 0; position < folders_.size(); ++position) {
      most += folders_[position].Files.size();
      if (folderRows_) most += order_.ChildrenOf(position).size();
    }
    return most;
  }

  // A folder's size in its parent's table; -1 when the table shows <DIR>.
  int64_t FolderSize(const CFolderNode& folder) const {
    if (project_.MISC_FOLDERSIZE != "Y") return -1;
    return static_cast<int64_t>(
        std::min<uint64_t>(folder.TotalSize, std::numeric_limits<int64_t>::max()));
  }

  // One entry, one string: "f size time shared[ id]|name". f is the index of
  // its folder in the part, size -1 for <DIR>, time as the page shows it, as
  // the difference from the entry before in the part ("-" for none), shared
  // how many characters the name has in common with the name before (ASCII
  // only, so bytes and characters agree), the name only from there; id the
  // folder's own id for a folder row. All numbers in base 36.
  void AddEntry(size_t position, const std::string& path, std::string_view name, int64_t size,
                int64_t time, uint64_t ownId) {
    if (partEntries_ == kSearchPartEntries) FinishPart();
    const size_t record = FolderRecord(position, path);
    // The numbers on the stack, then the text in one piece.
    std::array<char, 96> fields;
    char* out = fields.data();
    const std::string_view start = partEntries_ == 0 ? "\n[\"" : ",\"";
    out = std::copy(start.begin(), start.end(), out);
    out = PutBase36(out, record);
    *out++ = ' ';
    out = PutSigned36(out, size);
    *out++ = ' ';
    out = PutShownTime(out, time);
    *out++ = ' ';
    size_t shared = 0;
    while (shared < name.size() && shared < previousName_.size() &&
           name[shared] == previousName_[shared] &&
           static_cast<unsigned char>(name[shared]) < 0x80) {
      ++shared;
    }
    out = PutBase36(out, shared);
    if (ownId != 0) {
      *out++ = ' ';
      out = PutBase36(out, ownId);
    }
    *out++ = '|';
    entries_.append(fields.data(), out);
    AppendJsonText(entries_, name.substr(shared), JsonForm::kInPage);
    entries_ += '"';
    previousName_.assign(name);
    ++partEntries_;
    feeder_->Add(name);
    ++result_.entries;
  }

  char* PutShownTime(char* out, int64_t time) {
    const std::optional<int64_t> shown = ShownTime(time);
    if (!shown) {
      *out++ = '-';
      return out;
    }
    out = PutSigned36(out, *shown - previousTime_);
    previousTime_ = *shown;
    return out;
  }

  // The index of the folder's record in the part being made, added when new:
  // [id, "path", "address"], the folder's path below the source and the start
  // of its files' addresses, as the pages link them.
  size_t FolderRecord(size_t position, const std::string& path) {
    for (size_t i = 0; i < partFolders_.size(); ++i) {
      if (partFolders_[i] == position) return i;
    }
    partFolders_.push_back(position);
    foldersText_ += partFolders_.size() == 1 ? "\n[" : ",\n";
    foldersText_ += "[\"";
    AppendBase36(foldersText_, folders_[position].Id);
    foldersText_ += "\",";
    AppendJsonString(foldersText_, path, JsonForm::kInPage);
    foldersText_ += ',';
    std::string address = links_.FileAddressStart(path);
    ReplaceAll(address, "&lt;", "<");
    ReplaceAll(address, "&gt;", ">");
    ReplaceAll(address, "&quot;", "\"");
    ReplaceAll(address, "&amp;", "&");
    AppendJsonString(foldersText_, address, JsonForm::kInPage);
    foldersText_ += ']';
    return partFolders_.size() - 1;
  }

  void FinishPart() {
    if (partEntries_ == 0) return;
    const size_t part = parts_++;
    std::string text = "tavolinSearch.part(" + std::to_string(part) + ",";
    text += foldersText_;
    text += "],";
    text += entries_;
    text += "]);\n";
    WriteFile(pathStart_ + "-e" + std::to_string(part) + ".js", text);
    entries_.clear();
    foldersText_.clear();
    partFolders_.clear();
    partEntries_ = 0;
    previousName_.clear();
    previousTime_ = 0;
  }

  // Short lists in shards of about kShardChars, grouped by their first two
  // characters; long lists in a file each: {"piece":"list", or the length of
  // the list in a file of its own as a number}, pieces in base 36. The
  // lengths let a query read the rarest pieces first.
  void WritePieces() {
    lists_->Finish(result_.entries);
    size_t inlineChars = 0;
    for (uint32_t piece = 0; piece < kPieces; ++piece) {
      const size_t length = lists_->LengthOf(piece);
      if (length <= kOwnFileChars) inlineChars += length;
    }
    shards_ = std::max<size_t>(1, std::min<size_t>(kPairs, inlineChars / kShardChars + 1));
    // The long lists first, each in a file of its own; then shard by shard,
    // so that no more than one shard's text is held beside the lists.
    std::vector<std::pair<uint32_t, size_t>> ownLengths;  // by piece
    std::vector<std::vector<uint32_t>> members(shards_);
    for (uint32_t piece = 0; piece < kPieces && !Cancelled(); ++piece) {
      if (!lists_->Holds(piece)) continue;
      members[ShardOf(piece, shards_)].push_back(piece);
      const size_t length = lists_->LengthOf(piece);
      if (length <= kOwnFileChars) continue;
      ownLengths.emplace_back(piece, length);
      if (!own_.empty()) own_ += ',';
      own_ += std::to_string(piece);
      std::string file = "tavolinSearch.piece(" + std::to_string(piece) + ",\"";
      lists_->AppendList(piece, file);
      file += "\");\n";
      WriteFile(pathStart_ + "-p" + std::to_string(piece) + ".js", file);
    }
    for (size_t s = 0; s < shards_ && !Cancelled(); ++s) {
      std::string text = "tavolinSearch.shard(" + std::to_string(s) + ",{";
      for (const uint32_t piece : members[s]) {
        if (!text.ends_with('{')) text += ',';
        text += '"';
        AppendBase36(text, piece);
        text += "\":";
        const auto own = std::lower_bound(ownLengths.begin(), ownLengths.end(),
                                          std::pair<uint32_t, size_t>(piece, 0));
        if (own != ownLengths.end() && own->first == piece) {
          text += std::to_string(own->second);
        } else {
          text += '"';
          lists_->AppendList(piece, text);
          text += '"';
        }
      }
      text += "});\n";
      WriteFile(pathStart_ + "-t" + std::to_string(s) + ".js", text);
    }
  }

  void WriteHead() {
    std::string text =
        "tavolinSearch.head({\"version\":2,\"entries\":" + std::to_string(result_.entries) +
        ",\"partEntries\":" + std::to_string(kSearchPartEntries) +
        ",\"parts\":" + std::to_string(parts_) + ",\"shards\":" + std::to_string(shards_) +
        ",\"mode\":" + std::to_string(project_.TABLE_MODE);
    text += ",\"tree\":\"" + fingerprint_ + "\",\"own\":\"" + own_ + "\"";
    const auto add = [&text](std::string_view key, std::string_view value) {
      text += ",\"";
      text += key;
      text += "\":";
      AppendJsonString(text, value, JsonForm::kInPage);
    };
    add("title", project_.OUTPUT_TITLE);
    add("ext", project_.OUTPUT_EXT);
    add("files", project_.LINK_FILES);
    add("nameCase", project_.LINK_FILENAMES);
    add("linkCase", project_.LINK_LINKS);
    add("spaces", project_.LINK_SPACES);
    add("sizeUnit", project_.MISC_SIZEUNIT);
    add("separators", project_.MISC_SIZETS);
    add("dates", project_.MISC_DATEFORMAT);
    add("zone", StandardZoneOffsetText());
    text += "});\n";
    WriteFile(pathStart_ + ".js", text);
  }

  // Made in the held output folder, like the pages, so that a folder swapped
  // for a link during the run is never written through.
  void WriteFile(const std::string& path, std::string_view text) {
    const bool open = outputFolder_ >= 0
                          ? output_.OpenOutput(path, outputFolder_, 0,
                                               nameStart_ + path.substr(pathStart_.size()))
                          : output_.OpenOutput(path);
    if (!open) return;
    output_.WriteText(text);
    if (output_.ClosePage()) result_.files.push_back(path);
  }

  const CProject& project_;
  const int outputFolder_;
  const int languageId_;
  const std::deque<CFolderNode>& folders_;
  std::atomic<bool>& cancel_;
  Links links_;
  const TreeIndex order_;
  PageOutput output_;
  const bool utcDates_;
  ZoneOffsets zoneOffsets_;
  const bool folderRows_;
  std::string nameStart_;  // the files' names without their numbers
  std::string pathStart_;

  // The part being made.
  std::string foldersText_;
  std::string entries_;
  size_t partEntries_ = 0;
  std::vector<size_t> partFolders_;  // positions of the folders with a record
  std::string previousName_;
  int64_t previousTime_ = 0;
  size_t parts_ = 0;

  std::optional<PieceLists> lists_;
  PieceFeeder* feeder_ = nullptr;
  size_t shards_ = 1;
  std::string fingerprint_;
  std::string own_;  // the pieces with a file of their own

  SearchIndexResult result_;
};

}  // namespace

SearchIndexResult WriteSearchIndex(const CProject& project, const FolderTree& tree,
                                   std::atomic<bool>& cancel, RunReporter& reporter,
                                   int outputFolder, int languageId) {
  SearchIndexWriter writer(project, tree, cancel, reporter, outputFolder, languageId);
  return writer.Write();
}

}  // namespace tavolin
