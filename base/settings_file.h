// Settings files: bracketed sections of KEY=value lines, as used by project
// files and config.ini. Reading and rewriting keep every line the program does
// not write byte for byte, and keep the file's encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavolin {

class SettingsFile {
 public:
  enum class Encoding { kUtf16Le, kUtf8 };

  // An empty document without a path; Save() fails until it has one.
  SettingsFile() = default;

  // Reads `path`. A missing or unreadable file gives an empty document; when it is saved
  // it is created in `new_file_encoding`. An existing file keeps its own encoding.
  static SettingsFile Load(const std::string& path, Encoding new_file_encoding);
  // Parses the bytes of an existing settings file (empty bytes take `new_file_encoding`);
  // the result has no path, so Save fails.
  static SettingsFile Parse(std::string_view bytes, Encoding new_file_encoding);

  bool Existed() const;                                   // the file existed when loaded
  bool WasRead() const { return existed_ && readable_; }  // its content was read
  Encoding encoding() const { return encoding_; }
  const std::string& path() const { return path_; }

  // Value of key in section (names matched without regard to ASCII case), trimmed at both
  // ends and stripped of one matching pair of double or single quotes; nullopt when missing.
  // Text that is not valid in the file's encoding reads as U+FFFD.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetOr(std::string_view section, std::string_view key,
                    std::string_view fallback) const;

  // Replaces the key's value in place; a new key goes to the end of its section (after its
  // last line that is not blank), a new section to the end of the file. Line breaks in `value` become blanks, so that a value
  // can never split into lines of its own.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Puts `line` first in a file that did not exist when loaded (it is written with the
  // rest on Save); does nothing for a file that existed.
  void SetNewFileHeader(std::string_view line);

  // The bytes Save writes.
  std::string Serialize() const;

  // Writes all lines in one pass to a temporary file beside the target, then renames it
  // over the target. Returns false on failure (the old file then stays untouched). A file
  // that existed but could not be read is never overwritten.
  bool Save() const;

 private:
  enum class LineEnd : uint8_t { kNone, kLf, kCrLf };
  struct Line {
    std::string raw;          // bytes in the file's encoding, without line end
    size_t value_offset = 0;  // byte offset in `raw` where a key's value starts
    LineEnd end = LineEnd::kNone;
    bool blank = false;  // nothing but white space
  };
  struct Section {
    std::vector<Line> lines;  // the section's header line first, when it has one
    std::unordered_map<std::string, size_t> keys;  // first line of each key
  };

  void ParseBytes(std::string_view bytes);
  void AddLine(std::string_view raw, LineEnd end);
  std::string Decode(std::string_view raw) const;
  std::string Encode(std::string_view utf8) const;
  std::string EncodedLineEnd(LineEnd end) const;
  void EndLastLine(std::vector<Line>& lines);
  Section& SectionFor(std::string_view section);
  void InsertKey(Section& section, std::string_view key, std::string_view value);

  std::string path_;
  Encoding encoding_ = Encoding::kUtf8;
  std::string bom_;
  LineEnd newLineEnd_ = LineEnd::kCrLf;  // the file's first line end; CR LF for new files
  bool existed_ = false;
  bool readable_ = true;
  bool headerAdded_ = false;
  std::vector<Section> sections_ = std::vector<Section>(1);
  std::unordered_map<std::string, size_t> sectionIndex_;  // first section of each name
};

}  // namespace tavolin
