// The tagged-list text that holds a list of texts inside one settings value:
// <INC><NUM>2</NUM><ID0>.jpg</ID0><ID1>.png</ID1></INC>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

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
