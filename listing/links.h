// Every name and address the page writer produces: page paths, bucket
// folders, links between folders, file links.
//
// File and folder names are outside input. Shown in a page they are
// HTML-escaped, with bytes that are not valid UTF-8 as U+FFFD. In an address
// (folder path and name parts) they are percent-encoded where a browser would
// otherwise misread them, so the address decodes back to the bytes on disk.
// Texts the user sets in the project are escaped like every other text; a
// link prefix or home address that would run a script is not written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavolin {

struct CProject;
struct CFolderNode;
struct CFileEntry;

enum class LetterCase { Keep, Lower, Upper };

// "U" upper, "L" lower, any other code keeps the case.
LetterCase LetterCaseOf(const std::string& code);

// A name or path as page text: case converted, invalid UTF-8 as U+FFFD, escaped;
// with `controlsVisible` every control character as its visible symbol
// (U+2400 to U+2421: ESC as U+241B), which a page may not hold raw.
void AppendNameText(std::string& out, std::string_view name, LetterCase letterCase,
                    bool controlsVisible = false);
// A name or path inside an address attribute: case converted; "%", "#", "?",
// control characters, the double quote, "<", ">", the backslash and every byte
// that is not valid UTF-8 percent-encoded; a space as %20 when `spacesEncoded`;
// "&" as "&amp;". "/" stays a separator. `strict` encodes as well the other
// characters an address may not hold raw: "[", "]", "^", "`", "{", "|", "}".
void AppendNameAddress(std::string& out, std::string_view name, LetterCase letterCase,
                       bool spacesEncoded, bool strict = false);

class Links {
 public:
  explicit Links(const CProject& project);

  // Paths in the output folder.
  std::string MainPagePath() const;
  std::string Mode2PagePath(uint64_t id) const;
  std::string Mode3PagePath(uint64_t id) const;
  // The page of folder `id` in this project's layout: in a bucket folder in layout 3.
  std::string FolderPagePath(uint64_t id) const;
  std::string BucketRootPath() const;
  std::string BucketFolderPath(uint64_t bucket) const;
  std::string StyleSheetPath() const;

  // Relative address of a folder's section or page; built from ids, TITLE and
  // EXT only.
  std::string FolderHref(uint64_t id) const;

  // Case conversion of LINK_FILENAMES / LINK_LINKS; nothing else changes.
  std::string DisplayName(std::string_view text) const;
  std::string UrlPart(std::string_view text) const;
  // DisplayName, made safe as page text.
  std::string NameText(std::string_view name) const;

  // FolderHref, escaped for an attribute value.
  std::string FolderHrefAttribute(uint64_t id) const;

  // Folder link markups; the texts TEXT_UP and TEXT_ROOT are escaped.
  std::string SubfolderLink(const CFolderNode& folder) const;
  std::string UpLink(uint64_t parentId) const;
  std::string TopLink() const;
  std::string HomeLink() const;

  // The content of a file's name cell; `relPath` is its folder's path below
  // the source folder, "/" for the root, "/Photos/" below it.
  std::string FileLink(std::string_view relPath, const CFileEntry& file);
  // The same, appended to `out`; the folder's parts are kept for the next file
  // of the same folder.
  void AppendFileLink(std::string& out, std::string_view relPath, const CFileEntry& file);
  // What every file address of the folder begins with (prefix and folder
  // path), escaped for an attribute value as in the file links.
  const std::string& FileAddressStart(std::string_view relPath);

 private:
  void PrepareFolder(std::string_view relPath);
  std::string PrefixAttribute() const;
  std::string FolderPageName(uint64_t id) const;

  const CProject& project_;
  LetterCase nameCase_;
  LetterCase linkCase_;
  bool spacesEncoded_;
  // The modern look: names' control characters shown as symbols, addresses
  // valid as they stand.
  bool modern_;
  int mode_;
  // Parts of the folder whose files are being linked.
  bool prepared_ = false;
  std::string preparedRelPath_;
  std::string addressBase_;  // prefix + folder path, joined and repaired
  std::string textBase_;     // mode 1: the folder path shown before each name
};

}  // namespace tavolin
