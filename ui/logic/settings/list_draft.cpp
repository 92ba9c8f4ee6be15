/*
 * Edits a copy of one of the project's two lists and writes it back on request. Every entry is
 * normalised on its way in and placed by Insert, which relies on the entries being sorted already
 * and keeps them so. Indexes are therefore valid only until the next change.
 */
#include "ui/logic/settings/list_draft.h"

#include <algorithm>

#include "base/text.h"
#include "project/project.h"

namespace tavolin {
namespace {

std::vector<std::string>& ListOf(CProject& project, bool includes) {
  return includes ? project.SOURCE_INCLUDES : project.SOURCE_EXCLUDES;
}

}  // namespace

std::string_view RefusedListCharacters(bool includes) { return includes ? "/" : ""; }

std::optional<std::string> WildcardMeaning(std::string_view text) {
  if (text.find('*') == std::string_view::npos) return std::nullopt;
  // The longest piece between the asterisks: "*.jpg" means ".jpg", and of
  // "img*.jpeg" the extension is the more telling part.
  std::string_view longest;
  size_t start = 0;
  // Runs once more when the text ends in an asterisk, giving an empty last piece; with no further
  // asterisk, star is the text's length and start moves past the end. "img*.jpeg" gives "img" and
  // then the longer ".jpeg".
  while (start <= text.size()) {
    const size_t star = std::min(text.find('*', start), text.size());
    const std::string_view piece = TrimView(text.substr(start, star - start));
    // Of two pieces of equal length the first is kept.
    if (piece.size() > longest.size()) longest = piece;
    start = star + 1;
  }
  return std::string(longest);
}

bool HasRefusedListCharacter(std::string_view text, bool includes) {
  return text.find_first_of(RefusedListCharacters(includes)) != std::string_view::npos;
}

std::string NormalizeListEntry(std::string_view text) { return AsciiLower(TrimView(text)); }

ListDraft::ListDraft(const CProject& project, bool includes) : includes_(includes) {
  const auto& list = includes ? project.SOURCE_INCLUDES : project.SOURCE_EXCLUDES;
  for (const std::string& entry : list) {
    std::string normal = NormalizeListEntry(entry);
    // Uses Insert and not Add, since Add would drop repeated entries.
    if (!normal.empty()) Insert(std::move(normal));
  }
}

std::optional<size_t> ListDraft::Add(std::string_view text) {
  std::string entry = NormalizeListEntry(text);
  if (entry.empty() || Contains(entry)) return std::nullopt;
  return Insert(std::move(entry));
}

std::optional<size_t> ListDraft::Replace(size_t index, std::string_view text) {
  if (index >= entries_.size()) return std::nullopt;
  std::string entry = NormalizeListEntry(text);
  // Tested before the erase, so a refused text leaves the list whole. The entry being replaced
  // counts too: putting its own text back returns nothing.
  if (entry.empty() || Contains(entry)) return std::nullopt;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  // The new entry goes where it sorts: replacing index 0 of "a", "c", "d" with "x" returns 2.
  return Insert(std::move(entry));
}

void ListDraft::Remove(size_t index) {
  if (index < entries_.size())
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ListDraft::StoreInto(CProject& project) const { ListOf(project, includes_) = entries_; }

void ListDraft::ClearList(CProject& project, bool includes) { ListOf(project, includes).clear(); }

bool ListDraft::Contains(std::string_view entry) const {
  const std::string lower = AsciiLower(entry);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const std::string& e) { return AsciiLower(e) == lower; });
}

size_t ListDraft::Insert(std::string entry) {
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), entry);
  const auto inserted = entries_.insert(at, std::move(entry));
  return static_cast<size_t>(inserted - entries_.begin());
}

}  // namespace tavolin
