// The project file: one settings file per project, UTF-16 LE with byte-order
// mark when the program creates it, and the tagged-list text that holds the
// include and exclude lists inside one value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace tavolin {

// Writes the record to project.FilePath. Sets Saved to 1 first, whatever
// happens; returns false when the file could not be written (the old file then
// stays as it was).
bool SaveProject(CProject& project);

// Resets the record, sets FilePath and FileName, then reads every key of the
// file. A missing or unreadable file leaves the defaults.
void LoadProject(CProject& project, const CLanguageTable& lang, std::string path, std::string name);

// "<tag>text</tag>"
std::string MakeTag(std::string_view tag, std::string_view text);
// "<tag>n</tag>" with n in decimal
std::string MakeIntTag(std::string_view tag, int32_t n);
// Text between the first opening tag and the first closing tag after it, both
// found without regard to ASCII case; trimmed, case kept; empty when either is
// missing.
std::string GetTagText(std::string_view text, std::string_view tag);
// The same search with regard to case; the trimmed inner text read like atoi;
// 0 when either tag is missing.
int32_t GetTagInt(std::string_view text, std::string_view tag);
// <tag><NUM>k</NUM><ID0>..</ID0>...</tag> of the k non-empty entries.
std::string EncodeTaggedList(const std::vector<std::string>& list, std::string_view tag);
// Fills `list` from a tagged-list text and returns its size. The NUM count
// gives the size, but never more than one past the largest ID the text holds;
// entries whose tags are missing are empty.
size_t DecodeTaggedList(std::string_view text, std::string_view tag,
                        std::vector<std::string>& list);

}  // namespace tavolin
