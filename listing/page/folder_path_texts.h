// The page texts of the path of the folder being written, kept from one
// folder to the next: walking folders in page order escapes each name once,
// however deep the tree, instead of the whole path again for every folder.
// The texts are page lines already: a line feed in a name is CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/links.h"

namespace tavolin {

class FolderPathTexts {
 public:
  // Brings the texts to `relPath` ("/", "/Photos/2023/"), keeping what the
  // previous path shares with it up to a "/". `controlsVisible` as for
  // AppendNameText.
  void Follow(std::string_view relPath, LetterCase letterCase, bool controlsVisible = false);

  // The path as a heading shows it: without the "/" at either end, the case
  // converted, invalid UTF-8 as U+FFFD, escaped (AppendNameText of the path),
  // every "\n" as "\r\n".
  std::string_view Heading() const;
  // The whole path with its case kept, invalid UTF-8 as U+FFFD, escaped, every
  // "\n" as "\r\n": the form a page title gives it.
  std::string_view Title() const;

 private:
  // Where the texts end after a part of the path that ends with "/".
  struct Level {
    size_t path;
    size_t shown;
    size_t plain;
  };
  void KeepSharedLevels(std::string_view relPath);
  void Append(std::string_view part);
  bool SeparateTitle() const { return letterCase_ != LetterCase::Keep; }

  LetterCase letterCase_ = LetterCase::Keep;
  bool controlsVisible_ = false;
  std::string path_;   // the path the texts are of
  std::string shown_;  // AppendNameText of path_ in letterCase_
  std::string plain_;  // the same with the case kept, when that differs
  std::vector<Level> levels_;
};

}  // namespace tavolin
