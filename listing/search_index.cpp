/*
 * Walks the folder tree once and writes it as a set of script files that a page loads by script
 * elements, so that most queries need only some of them. Walk hands each row to AddEntry, which
 * fills the current part's two texts and notes its three-letter pieces; FinishPart writes the part
 * and files its number under those pieces. Once all parts are counted, WriteShards spreads the
 * piece lists over shard files and WriteHead states the totals. Letters, pieces, shard formula and
 * folding must equal the page script's, or searches miss names.
 */
#include "listing/search_index.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <optional>

#include "base/text.h"
#include "listing/format.h"
#include "listing/links.h"
#include "listing/page_output.h"
#include "listing/tree.h"
#include "listing/tree_index.h"
#include "project/project.h"

namespace tavolin {
namespace {

constexpr uint64_t kRootId = 1;
// Stands both for a folder the tree does not have and for a folder that has no record in the
// current part yet.
constexpr size_t kNone = TreeIndex::kNone;

// Word pieces are three characters of a small alphabet: a to z, 0 to 9, and
// one class for every other character. The script folds a query the same way.
constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789_";
constexpr uint32_t kLetters = 37;
// 37 cubed is 50653, the size of pieces_ and seen_. Changing the alphabet changes the piece
// numbers, so the script's 37 and 1369 have to change with it.
constexpr uint32_t kPieces = kLetters * kLetters * kLetters;
// Parts per shard: a shard stays near the size of a part or two.
constexpr size_t kPartsPerShard = 4;

// "c" gives 2, "0" gives 26, "9" gives 35, and a space, a dot or a letter such as "ß" gives 36.
// Capitals would land in 36 too, so callers lower the name first.
uint32_t LetterOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return kLetters - 1;
}

// The shard of a piece; the script computes the same (Math.imul).
uint32_t ShardOf(uint32_t piece, size_t shards) {
  // The product wraps at 32 bits on purpose: piece 2 gives 1013904226, which with 4 shards is
  // shard 2. A wider type here would no longer agree with the script.
  return static_cast<uint32_t>((piece * 2654435761u) % static_cast<uint32_t>(shards));
}

void AppendBase36(std::string& out, uint64_t value) {
  // The largest 64-bit value takes 13 digits in base 36, so 16 are enough. They are filled from
  // the end, as the lowest digit comes first.
  std::array<char, 16> digits;
  size_t at = digits.size();
  // The test stands at the end so that 0 still writes one digit; 1000 becomes "rs" (27 * 36 + 28).
  do {
    digits[--at] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    value /= 36;
  } while (value != 0);
  out.append(digits.data() + at, digits.size() - at);
}

void AppendSigned36(std::string& out, int64_t value) {
  if (value < 0) {
    out += '-';
    // Negating after the cast to unsigned gives the right magnitude for the smallest int64_t too,
    // where -value would overflow.
    AppendBase36(out, 0 - static_cast<uint64_t>(value));
  } else {
    AppendBase36(out, static_cast<uint64_t>(value));
  }
}

// The letters of a folded name, for its word pieces.
void FoldedLetters(std::string_view name, std::vector<uint32_t>& letters) {
  letters.clear();
  const bool ascii = std::all_of(name.begin(), name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // For ASCII, folding is no more than lowering, so most of the work of FoldForSearch can be
  // skipped with the same result.
  if (ascii) {
    for (const char c : name) letters.push_back(LetterOf(AsciiLowerChar(c)));
    return;
  }
  const std::string folded = FoldForSearch(name);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(folded);
  // Steps by code points, not UTF-16 units: a character beyond U+FFFF is one letter, as it is for
  // Array.from in the script. Two letters here would give pieces that no query asks for.
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    letters.push_back(LetterOf(static_cast<char32_t>(c)));
    i += U16_LENGTH(c);
  }
}

// Keeps references to the project, the tree's folders and the cancel flag, so these must outlive
// it. One writer makes one index: Write moves the result out and the piece lists are emptied on
// the way.
class SearchIndexWriter {
 public:
  SearchIndexWriter(const CProject& project, const FolderTree& tree, std::atomic<bool>& cancel,
                    RunReporter& reporter, int outputFolder)
      : project_(project),
        outputFolder_(outputFolder),
        folders_(tree.Folders),
        cancel_(cancel),
        links_(project),
        order_(tree.Folders),
        output_(cancel, reporter),
        utcDates_(project.MISC_DATEFORMAT == "7" || project.MISC_DATEFORMAT == "8" ||
                  project.MISC_DATEFORMAT == "9" || project.MISC_DATEFORMAT == "10"),
        folderRows_(project.TABLE_MODE != 1),
        pieces_(kPieces),
        seen_(kPieces, false) {
    nameStart_ = project.OUTPUT_TITLE + ".search";
    // No separator is put between the two, so OUTPUT_FOLDER has to end with its own.
    pathStart_ = project.OUTPUT_FOLDER + nameStart_;
  }

  SearchIndexResult Write() {
    Walk();
    // Flushes the last part, which is seldom full; before this step parts_ is not final and
    // ShardCount would be too low.
    if (!Cancelled()) FinishPart();
    if (!Cancelled()) WriteShards();
    // Last, because the script asks for the head first and takes the number of parts and shards
    // from it. A cancelled run skips the steps that remain.
    if (!Cancelled()) WriteHead();
    result_.unchanged = output_.PagesUnchanged();
    result_.ok = !output_.Failed();
    return std::move(result_);
  }

 private:
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
  bool Listed(const CFolderNode& folder) const {
    // A folder with nothing but empty files has size 0 and counts through its file list.
    return folder.TotalSize > 0 || !folder.Files.empty();
  }

  // Depth first with an explicit stack; in layout 1 every folder's files are
  // rows, in the others only those of listed folders, with a row for each
  // listed sub-folder.
  void Walk() {
    const size_t root = order_.PositionOf(kRootId);
    // Without a root there are no parts, yet one empty shard and a head with 0 parts are still
    // written.
    if (root == kNone) return;
    struct Pending {
      size_t position;
      size_t pathLength;
    };
    std::vector<Pending> pending{{root, 0}};
    std::vector<bool> done(folders_.size(), false);
    while (!pending.empty() && !Cancelled()) {
      const Pending next = pending.back();
      pending.pop_back();
      // A folder that is reached twice is walked once, which also ends the loop should the
      // children form a ring.
      if (done[next.position]) continue;
      done[next.position] = true;
      const CFolderNode& folder = folders_[next.position];
      // relPath_ is one buffer for the whole walk. Cutting it to the parent's length is enough,
      // since the folders visited in between were below the parent and changed only what follows:
      // after "/a/b/", the sibling c cuts to 3 characters and makes "/a/c/".
      relPath_.resize(next.pathLength);
      relPath_ += folder.Id == kRootId ? std::string("/") : folder.Name + "/";
      // The record is made by the first entry, so a folder without rows leaves none in the part.
      folderRecord_ = kNone;
      const auto& children = order_.ChildrenOf(next.position);
      if (folderRows_) {
        for (const size_t child : children) {
          const CFolderNode& sub = folders_[child];
          if (Listed(sub)) AddEntry(folder, sub.Name, FolderSize(sub), sub.Modified, sub.Id);
        }
      }
      for (const CFileEntry& file : folder.Files) {
        if (Cancelled()) return;
        AddEntry(folder, file.Name, file.Size, file.Modified, 0);
      }
      // Pushed in reverse, so that the first child is popped first and the parts keep the order of
      // the children.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!folderRows_ || Listed(folders_[*it])) pending.push_back({*it, relPath_.size()});
      }
    }
  }

  // A folder's size in its parent's table; -1 when the table shows <DIR>.
  int64_t FolderSize(const CFolderNode& folder) const {
    if (project_.MISC_FOLDERSIZE != "Y") return -1;
    // Capped before the cast, as a larger total would turn negative and could read as <DIR>.
    return static_cast<int64_t>(
        std::min<uint64_t>(folder.TotalSize, std::numeric_limits<int64_t>::max()));
  }

  // One entry: "name","f size time[ id]" (two strings of one flat list); f is the index of its folder in
  // the part, size -1 for <DIR>, time as the page shows it ("-" for none),
  // id the folder's own id for a folder row. All numbers in base 36.
  void AddEntry(const CFolderNode& folder, std::string_view name, int64_t size, int64_t time,
                uint64_t ownId) {
    // Must come before the folder's record is looked up: FinishPart resets folderRecord_, so a
    // folder whose files run over into the next part gets a second record there. Otherwise the
    // entry would point into the folder list of the part before.
    if (partEntries_ == kSearchPartEntries) FinishPart();
    if (folderRecord_ == kNone) AddFolderRecord(folder);
    entries_ += partEntries_ == 0 ? "\n[" : ",\n";
    AppendScriptString(entries_, name);
    entries_ += ",\"";
    AppendBase36(entries_, folderRecord_);
    entries_ += ' ';
    AppendSigned36(entries_, size);
    entries_ += ' ';
    AppendShownTime(time);
    // Files pass 0 and get no fourth field, by which the script tells them from folders.
    if (ownId != 0) {
      entries_ += ' ';
      AppendBase36(entries_, ownId);
    }
    entries_ += '"';
    ++partEntries_;
    ++result_.entries;
    AddPieces(name);
  }

  void AppendShownTime(int64_t time) {
    if (utcDates_) {
      AppendSigned36(entries_, time);
      return;
    }
    // The script formats with the UTC getters, so the local offset is added here and the reader's
    // own time zone plays no role. Time 0 with an offset of one hour is written as 3600, "2s0".
    const std::optional<long> offset = LocalZoneOffsetAt(time);
    if (!offset) {
      entries_ += '-';
      return;
    }
    AppendSigned36(entries_, time + *offset);
  }

  // [id, "path", "address"]: the folder's path below the source and the
  // start of its files' addresses, as the pages link them.
  void AddFolderRecord(const CFolderNode& folder) {
    // The index is the count before this record, so the first folder of a part is 0; the line
    // after it sees the raised count.
    folderRecord_ = partFolderCount_++;
    folders_text_ += partFolderCount_ == 1 ? "\n[" : ",\n";
    folders_text_ += '[';
    AppendBase36Quoted(folder.Id);
    folders_text_ += ',';
    AppendScriptString(folders_text_, relPath_);
    folders_text_ += ',';
    std::string address = links_.FileAddressStart(relPath_);
    // The script sets the address as an attribute value, where entities would stay as text.
    // "&amp;" goes last: done first, "&amp;lt;" would end as "<" instead of "&lt;".
    ReplaceAll(address, "&lt;", "<");
    ReplaceAll(address, "&gt;", ">");
    ReplaceAll(address, "&quot;", "\"");
    ReplaceAll(address, "&amp;", "&");
    AppendScriptString(folders_text_, address);
    folders_text_ += ']';
  }

  void AppendBase36Quoted(uint64_t value) {
    folders_text_ += '"';
    AppendBase36(folders_text_, value);
    folders_text_ += '"';
  }

  void AddPieces(std::string_view name) {
    FoldedLetters(name, letters_);
    // Written as i + 2 < size because size - 2 would wrap for short names. A name under three
    // letters has no piece. "abc" gives (0 * 37 + 1) * 37 + 2 = 39.
    for (size_t i = 0; i + 2 < letters_.size(); ++i) {
      const uint32_t piece = (letters_[i] * kLetters + letters_[i + 1]) * kLetters + letters_[i + 2];
      if (!seen_[piece]) {
        seen_[piece] = true;
        touched_.push_back(piece);
      }
    }
  }

  void FinishPart() {
    // Keeps an empty tree, or a last part that has just been written, from making a file without
    // entries.
    if (partEntries_ == 0) return;
    const size_t part = parts_++;
    std::string text = "tavolinSearch.part(" + std::to_string(part) + ",";
    text += folders_text_;
    text += "],";
    text += entries_;
    text += "]);\n";
    WriteFile(pathStart_ + "-e" + std::to_string(part) + ".js", text);
    for (const uint32_t piece : touched_) {
      // Part numbers only rise and seen_ lets each piece in once per part, so every list is
      // strictly ascending, as the differences in WriteShards need.
      pieces_[piece].push_back(static_cast<uint32_t>(part));
      // Only the flags that were set are cleared, not all 50653 for each part.
      seen_[piece] = false;
    }
    touched_.clear();
    entries_.clear();
    folders_text_.clear();
    partEntries_ = 0;
    partFolderCount_ = 0;
    folderRecord_ = kNone;
  }

  // Rounds up: 9 parts make 3 shards. At least 1, as ShardOf divides by it.
  size_t ShardCount() const { return std::max<size_t>(1, (parts_ + kPartsPerShard - 1) / kPartsPerShard); }

  // {"abc":"0,3,1",...}: for each piece the parts that hold it, as the
  // differences from the previous part, in base 36.
  void WriteShards() {
    const size_t shards = ShardCount();
    std::vector<std::string> texts(shards);
    for (size_t s = 0; s < shards; ++s) texts[s] = "tavolinSearch.shard(" + std::to_string(s) + ",{";
    for (uint32_t piece = 0; piece < kPieces; ++piece) {
      const std::vector<uint32_t>& parts = pieces_[piece];
      if (parts.empty()) continue;
      std::string& text = texts[ShardOf(piece, shards)];
      // Each finished item ends with a quote, so a brace at the end means that none has been added
      // yet.
      if (!text.ends_with('{')) text += ',';
      text += '"';
      // Takes the piece apart again: 39 gives 0, 1 and 2, which is "abc".
      text += kAlphabet[piece / (kLetters * kLetters)];
      text += kAlphabet[piece / kLetters % kLetters];
      text += kAlphabet[piece % kLetters];
      text += "\":\"";
      uint32_t previous = 0;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += ',';
        // Parts 2, 5 and 6 become "2,3,1"; the first is counted from 0.
        AppendBase36(text, parts[i] - previous);
        previous = parts[i];
      }
      text += '"';
      std::vector<uint32_t>().swap(pieces_[piece]);
    }
    // Shards without pieces are written too, since the script may ask for any number below the
    // count.
    for (size_t s = 0; s < shards && !Cancelled(); ++s) {
      texts[s] += "});\n";
      WriteFile(pathStart_ + "-t" + std::to_string(s) + ".js", texts[s]);
      std::string().swap(texts[s]);
    }
  }

  void WriteHead() {
    std::string text = "tavolinSearch.head({\"version\":1,\"parts\":" + std::to_string(parts_) +
                       ",\"shards\":" + std::to_string(ShardCount()) +
                       ",\"entries\":" + std::to_string(result_.entries) +
                       ",\"mode\":" + std::to_string(project_.TABLE_MODE);
    const auto add = [&text](std::string_view key, std::string_view value) {
      text += ",\"";
      text += key;
      text += "\":";
      AppendScriptString(text, value);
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
    // Only files that were closed successfully are reported.
    if (output_.ClosePage()) result_.files.push_back(path);
  }

  const CProject& project_;
  const int outputFolder_;
  const std::deque<CFolderNode>& folders_;
  std::atomic<bool>& cancel_;
  Links links_;
  const TreeIndex order_;
  PageOutput output_;
  const bool utcDates_;
  const bool folderRows_;
  std::string nameStart_;  // the files' names without their numbers
  std::string pathStart_;
  std::string relPath_;

  // The part being made.
  std::string folders_text_;
  std::string entries_;
  size_t partEntries_ = 0;
  size_t partFolderCount_ = 0;
  size_t folderRecord_ = kNone;  // of the folder being walked, in this part
  size_t parts_ = 0;

  // Pieces: for each, the parts that hold it; the pieces of the part being made.
  std::vector<std::vector<uint32_t>> pieces_;
  std::vector<bool> seen_;
  std::vector<uint32_t> touched_;
  // Room reused from name to name.
  std::vector<uint32_t> letters_;

  SearchIndexResult result_;
};

}  // namespace

bool SearchOn(const CProject& project) { return project.TABLE_SEARCH == "Y"; }

std::string SearchIndexAddressStart(const CProject& project) {
  std::string out;
  // Has to name the same files as nameStart_, so the letter case is kept whatever the project sets
  // for links.
  AppendNameAddress(out, project.OUTPUT_TITLE + ".search", LetterCase::Keep, true);
  ReplaceAll(out, "&amp;", "&");
  return out;
}

// Writes a quoted string that can stand in a script file or inside a page. "<", ">" and "&" are
// escaped, so a name holding "</script>" cannot end the element around it.
void AppendScriptString(std::string& out, std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const auto escape = [&out, kHex](unsigned value) {
    out += "\\u";
    out += kHex[(value >> 12) & 0xF];
    out += kHex[(value >> 8) & 0xF];
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
  };
  out += '"';
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
        escape(c);
      } else {
        out += static_cast<char>(c);
      }
      text.remove_prefix(1);
      continue;
    }
    bool valid = false;
    const size_t length = Utf8SequenceAt(text, valid);
    const std::string_view sequence = text.substr(0, length);
    if (!valid) {
      for (size_t i = 0; i < length; ++i) {
        escape((i == 0 ? 0xDC00u : 0xDD00u) + static_cast<unsigned char>(sequence[i]));
      }
    } else if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") {
      // Older script engines take these two as line ends, which a string literal may not contain.
      escape(sequence[2] == '\xA8' ? 0x2028 : 0x2029);
    } else {
      out += sequence;
    }
    text.remove_prefix(length);
  }
  out += '"';
}

std::string FoldForSearch(std::string_view name) {
  // Ill-formed bytes become U+FFFD as the pages show them, one per sequence.
  const std::string shown = SanitizeUtf8(name);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(shown.data(), static_cast<int32_t>(shown.size())));
  // The root locale makes the result the same on every machine; a Turkish one would lower "I" to a
  // dotless letter.
  text.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    // If normalizing fails, the name stays lowered with its accents.
    if (U_SUCCESS(status)) text = decomposed;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    // "É" is by now "e" and U+0301, and only the "e" is kept. Surrogates lie outside this range,
    // so testing single units is enough.
    if (unit < 0x0300 || unit > 0x036F) kept.append(unit);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

SearchIndexResult WriteSearchIndex(const CProject& project, const FolderTree& tree,
                                   std::atomic<bool>& cancel, RunReporter& reporter,
                                   int outputFolder) {
  // A negative outputFolder means that none is held, and the files are opened by their path.
  SearchIndexWriter writer(project, tree, cancel, reporter, outputFolder);
  return writer.Write();
}

}  // namespace tavolin
