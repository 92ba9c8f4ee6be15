#include "listing/page/folder_path_texts.h"

#include <cstring>

#include "base/text.h"

namespace tavolin {

// The texts of a path are those of its parts ending with "/", one after the
// other: "/" is a character of its own, which no UTF-8 sequence takes as a
// continuation byte and which escaping and case conversion leave as it is.
void FolderPathTexts::Follow(std::string_view relPath, LetterCase letterCase,
                             bool controlsVisible) {
  if (letterCase != letterCase_ || controlsVisible != controlsVisible_) {
    letterCase_ = letterCase;
    controlsVisible_ = controlsVisible;
    levels_.clear();
  }
  KeepSharedLevels(relPath);
  std::string_view rest = relPath.substr(path_.size());
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      Append(rest);  // no level: the next path may go on with this part
      return;
    }
    Append(rest.substr(0, slash + 1));
    levels_.push_back({path_.size(), shown_.size(), plain_.size()});
    rest.remove_prefix(slash + 1);
  }
}

// Levels are kept while the new path starts with the same bytes up to their
// end; a walk in page order mostly keeps them all, so that is tried first.
void FolderPathTexts::KeepSharedLevels(std::string_view relPath) {
  const auto shares = [&](size_t count) {
    const size_t end = count == 0 ? 0 : levels_[count - 1].path;
    return end <= relPath.size() && std::memcmp(relPath.data(), path_.data(), end) == 0;
  };
  size_t keep = levels_.size();
  if (!shares(keep)) {
    size_t low = 0;
    size_t high = keep - 1;
    while (low < high) {
      const size_t middle = (low + high + 1) / 2;
      if (shares(middle)) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    keep = low;
  }
  levels_.resize(keep);
  const Level end = keep == 0 ? Level{0, 0, 0} : levels_.back();
  path_.resize(end.path);
  shown_.resize(end.shown);
  plain_.resize(end.plain);
}

namespace {

void AppendPageText(std::string& out, std::string_view part, LetterCase letterCase,
                    bool controlsVisible) {
  const size_t start = out.size();
  AppendNameText(out, part, letterCase, controlsVisible);
  if (part.find('\n') == std::string_view::npos) return;
  std::string lines = out.substr(start);
  ReplaceAll(lines, "\n", "\r\n");
  out.replace(start, std::string::npos, lines);
}

}  // namespace

void FolderPathTexts::Append(std::string_view part) {
  path_ += part;
  AppendPageText(shown_, part, letterCase_, controlsVisible_);
  if (SeparateTitle()) AppendPageText(plain_, part, LetterCase::Keep, controlsVisible_);
}

std::string_view FolderPathTexts::Heading() const {
  // The text starts and ends with "/" exactly where the path does.
  std::string_view text = shown_;
  if (text.starts_with('/')) text.remove_prefix(1);
  if (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

std::string_view FolderPathTexts::Title() const { return SeparateTitle() ? plain_ : shown_; }

}  // namespace tavolin
