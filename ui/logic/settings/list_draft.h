// The working copy of the include or exclude list while the list editor is
// open: entries in lower case, kept sorted, nothing reaches the project
// before the editor is confirmed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

struct CProject;

// The characters an entry of the list may not hold, as shown to the user. On
// Linux a name may hold any character but "/": include entries, which match
// names, refuse only that; exclude entries match paths and refuse nothing.
std::string_view RefusedListCharacters(bool includes);

// Whether the untrimmed text holds a refused character of the list.
bool HasRefusedListCharacter(std::string_view text, bool includes);

// An entry typed as a wildcard pattern ("*.jpg"): the part of the name it
// means (".jpg"), which is what an entry has to be since entries match any
// part of a name. Nothing for a text without "*". For a text of nothing but
// "*" the part is empty.
std::optional<std::string> WildcardMeaning(std::string_view text);

// Trimmed at both ends, A to Z in lower case.
std::string NormalizeListEntry(std::string_view text);

class ListDraft {
 public:
  // The project's include or exclude list; empty entries are dropped,
  // duplicates already in the project are kept.
  ListDraft(const CProject& project, bool includes);

  const std::vector<std::string>& Entries() const { return entries_; }
  bool includes() const { return includes_; }

  // Adds the normalised text unless it is empty or already present (A to Z
  // compared without regard to case). Returns the new entry's index.
  std::optional<size_t> Add(std::string_view text);
  // Puts the normalised text in place of entry `index` under the same
  // conditions as Add; returns the new entry's index.
  std::optional<size_t> Replace(size_t index, std::string_view text);
  void Remove(size_t index);

  // Confirmed: the project's list becomes the draft's entries.
  void StoreInto(CProject& project) const;
  // The clear-list button: the project's list becomes empty at once.
  static void ClearList(CProject& project, bool includes);

 private:
  bool Contains(std::string_view entry) const;
  size_t Insert(std::string entry);

  bool includes_;
  std::vector<std::string> entries_;
};

}  // namespace tavolin
