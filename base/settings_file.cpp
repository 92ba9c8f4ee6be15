/*
 * Reads a sectioned settings file into lines that keep their original bytes, answers lookups from
 * them and writes them back. Load hands the bytes to Parse, which settles encoding and byte order
 * mark before ParseBytes cuts lines, since AddLine decodes with that encoding. The maps
 * sectionIndex_ and Section::keys store vector positions, so code that inserts lines must leave
 * the recorded positions true. Set changes memory only; the disk changes when Save writes what
 * Serialize joins together.
 */
#include "base/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "base/file_reader.h"
#include "base/text.h"

namespace tavolin {
namespace {

constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A write may take only part of the bytes, so the loop drops those and goes on. A result of 0
// counts as failure, or the loop could spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// Creates a new file beside `target` that no one else uses; -1 on failure.
int CreateTemporaryBeside(const std::string& target, std::string& temp_path) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x%08x", random(), random());
    temp_path = target + suffix;
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name that is already taken is worth another try; an error such as a missing folder
    // would come back for every name.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string ResolveTarget(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved.string();
}

// Position just after the first "=" of a line, in bytes; npos when there is none.
size_t ValueOffset(std::string_view raw, SettingsFile::Encoding encoding) {
  if (encoding == SettingsFile::Encoding::kUtf8) {
    const size_t equals = raw.find('=');
    return equals == std::string_view::npos ? equals : equals + 1;
  }
  // Steps by whole units so that a 0x3D byte inside another character is not taken for "=". For
  // "A=b", stored as 41 00 3D 00 62 00, the match is at 2 and the result is 4.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    if (raw[i] == '=' && raw[i + 1] == '\0') return i + 2;
  }
  return std::string_view::npos;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

SettingsFile SettingsFile::Load(const std::string& path, Encoding new_file_encoding) {
  std::string bytes;
  const ReadResult result = ReadRegularFile(path, bytes);
  SettingsFile file = Parse(bytes, new_file_encoding);
  file.path_ = path;
  // Parse assumes an existing file, so both flags are set from the read result afterwards. Save
  // relies on readable_ to refuse a file that could not be read.
  file.existed_ = result != ReadResult::kMissing;
  file.readable_ = result != ReadResult::kUnreadable;
  return file;
}

SettingsFile SettingsFile::Parse(std::string_view bytes, Encoding new_file_encoding) {
  SettingsFile file;
  file.existed_ = true;
  if (bytes.starts_with(kUtf16Bom)) {
    file.encoding_ = Encoding::kUtf16Le;
    file.bom_ = kUtf16Bom;
  } else if (bytes.starts_with(kUtf8Bom)) {
    file.encoding_ = Encoding::kUtf8;
    file.bom_ = kUtf8Bom;
  } else if (bytes.empty()) {
    file.encoding_ = new_file_encoding;
    if (new_file_encoding == Encoding::kUtf16Le) file.bom_ = kUtf16Bom;
  }
  if (!bytes.empty()) bytes.remove_prefix(file.bom_.size());  // the mark read, not a new one
  file.ParseBytes(bytes);
  return file;
}

void SettingsFile::ParseBytes(std::string_view bytes) {
  const bool wide = encoding_ == Encoding::kUtf16Le;
  const size_t unit = wide ? 2 : 1;
  bool first_end = true;
  size_t start = 0;
  for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
    if (bytes[i] != '\n' || (wide && bytes[i + 1] != '\0')) continue;
    // The comparison with start keeps the CR within the current line. For "A\r\n" in UTF-8, i is 2
    // and start is 0, so the line is the 1 byte "A".
    const bool cr = i >= start + unit && bytes[i - unit] == '\r' && (!wide || bytes[i - 1] == '\0');
    const LineEnd end = cr ? LineEnd::kCrLf : LineEnd::kLf;
    if (first_end) newLineEnd_ = end;
    first_end = false;
    AddLine(bytes.substr(start, i - start - (cr ? unit : 0)), end);
    start = i + unit;
  }
  // Text after the last line end is marked kNone, so that Serialize adds no end the file did not
  // have.
  if (start < bytes.size()) AddLine(bytes.substr(start), LineEnd::kNone);
}

void SettingsFile::AddLine(std::string_view raw, LineEnd end) {
  Line line{std::string(raw), 0, end, raw.empty()};
  if (raw.empty()) {
    sections_.back().lines.push_back(std::move(line));
    return;
  }
  const std::string text = Decode(raw);
  const std::string_view trimmed = TrimView(text);
  line.blank = trimmed.empty();
  if (trimmed.starts_with('[')) {
    const std::string_view inner = trimmed.substr(1);
    const std::string name = AsciiLower(TrimView(inner.substr(0, inner.find(']'))));
    // try_emplace keeps the first section when a name occurs twice. The lines of the later one are
    // still saved, but Get and Set go to the first.
    sectionIndex_.try_emplace(name, sections_.size());
    sections_.emplace_back().lines.push_back(std::move(line));
    return;
  }
  // The offset counts raw bytes, not decoded ones, because decoding can change lengths and Set
  // cuts `raw` at this place.
  const size_t offset = ValueOffset(raw, encoding_);
  Section& section = sections_.back();
  if (offset != std::string_view::npos) {
    line.value_offset = offset;
    std::string key = AsciiLower(TrimView(std::string_view(text).substr(0, text.find('='))));
    // Keys before the first section belong to no section and are never looked up.
    if (sections_.size() > 1 && !key.empty()) {
      section.keys.try_emplace(std::move(key), section.lines.size());
    }
  }
  section.lines.push_back(std::move(line));
}

std::string SettingsFile::Decode(std::string_view raw) const {
  return encoding_ == Encoding::kUtf16Le ? Utf16LeToUtf8(raw) : SanitizeUtf8(raw);
}

std::string SettingsFile::Encode(std::string_view utf8) const {
  return encoding_ == Encoding::kUtf16Le ? Utf8ToUtf16Le(utf8) : std::string(utf8);
}

std::string SettingsFile::EncodedLineEnd(LineEnd end) const {
  const std::string_view text = end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kLf ? "\n" : "";
  return Encode(text);
}

bool SettingsFile::Existed() const { return existed_; }

std::optional<std::string> SettingsFile::Get(std::string_view section, std::string_view key) const {
  const auto found_section = sectionIndex_.find(AsciiLower(section));
  if (found_section == sectionIndex_.end()) return std::nullopt;
  const Section& lines = sections_[found_section->second];
  const auto found_key = lines.keys.find(AsciiLower(key));
  if (found_key == lines.keys.end()) return std::nullopt;
  const Line& line = lines.lines[found_key->second];
  const std::string value = Decode(std::string_view(line.raw).substr(line.value_offset));
  // Trimming comes before the quotes are removed, so blanks inside the quotes survive.
  return std::string(StripQuotes(TrimView(value)));
}

// A key that exists with an empty value gives the empty text, not the fallback.
std::string SettingsFile::GetOr(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return Get(section, key).value_or(std::string(fallback));
}

// Gives the last line of `lines` a line end, so that a line can follow it.
void SettingsFile::EndLastLine(std::vector<Line>& lines) {
  if (lines.empty() || lines.back().end != LineEnd::kNone) return;
  Line& last = lines.back();
  // A stray odd byte at the end of a UTF-16 file is no character; drop it so
  // that the following lines stay aligned.
  if (encoding_ == Encoding::kUtf16Le && last.raw.size() % 2 != 0) last.raw.pop_back();
  last.end = newLineEnd_;
}

SettingsFile::Section& SettingsFile::SectionFor(std::string_view section) {
  const std::string name = AsciiLower(section);
  const auto found = sectionIndex_.find(name);
  if (found != sectionIndex_.end()) return sections_[found->second];
  // The new header needs a line of its own, so the last line of the document must get an end
  // first, whichever section holds it.
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    if (it->lines.empty()) continue;
    EndLastLine(it->lines);
    break;
  }
  sectionIndex_.emplace(name, sections_.size());
  Line header{Encode("[" + std::string(section) + "]"), 0, newLineEnd_, false};
  sections_.emplace_back().lines.push_back(std::move(header));
  return sections_.back();
}

void SettingsFile::InsertKey(Section& section, std::string_view key, std::string_view value) {
  std::vector<Line>& lines = section.lines;
  // Goes back over trailing blank lines, which stay behind the new key. With a header, one key and
  // one blank line, position falls from 3 to 2. Only blank lines move down, and they have no entry
  // in keys, so the recorded positions stay right.
  size_t position = lines.size();
  while (position > 0 && lines[position - 1].blank) --position;
  // Only the file's last line can lack a line end; every line before a blank one has one.
  if (position == lines.size()) EndLastLine(lines);
  const std::string head = Encode(std::string(key) + "=");
  Line line{head + Encode(value), head.size(), newLineEnd_, false};
  section.keys.emplace(AsciiLower(key), position);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(position), std::move(line));
}

void SettingsFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string clean(value);
  for (char& c : clean) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  Section& target = SectionFor(section);
  const auto found = target.keys.find(AsciiLower(key));
  if (found == target.keys.end()) return InsertKey(target, key, clean);
  Line& line = target.lines[found->second];
  // Everything up to and including "=" stays, and so does the line end. Blanks after "=" and
  // quotes go with the old value: "Size = 10" set to 12 becomes "Size =12".
  line.raw.resize(line.value_offset);
  line.raw += Encode(clean);
}

void SettingsFile::SetNewFileHeader(std::string_view line) {
  if (existed_ || headerAdded_) return;
  headerAdded_ = true;
  auto& lines = sections_.front().lines;
  // No recorded position shifts, because AddLine enters no keys for the lines before the first
  // section.
  lines.insert(lines.begin(), Line{Encode(line), 0, newLineEnd_, TrimView(line).empty()});
}

std::string SettingsFile::Serialize() const {
  const std::string lf = EncodedLineEnd(LineEnd::kLf);
  const std::string crlf = EncodedLineEnd(LineEnd::kCrLf);
  size_t size = bom_.size();
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) size += line.raw.size() + crlf.size();
  }
  std::string out;
  out.reserve(size);
  out += bom_;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) {
      out += line.raw;
      if (line.end != LineEnd::kNone) out += line.end == LineEnd::kLf ? lf : crlf;
    }
  }
  return out;
}

bool SettingsFile::Save() const {
  if (path_.empty() || !readable_) return false;
  const std::string target = ResolveTarget(path_);
  std::string temp_path;
  const int fd = CreateTemporaryBeside(target, temp_path);
  if (fd < 0) return false;
  struct stat old {};
  bool ok = WriteAll(fd, Serialize());
  // Without this the rename would give the file the permission bits of a fresh one. When there is
  // no old file, the default mode stays.
  if (ok && ::stat(target.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file. fsync and close stand left of `ok` so that they run after an earlier failure
  // too and the descriptor is released.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp_path.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp_path.c_str());
  return ok;
}

}  // namespace tavolin
