#include "project/tagged_list.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/text.h"

namespace tavolin {
namespace {

// Where the tags of one ID number stand in a list's inner text.
struct IdTags {
  size_t first_open_end = std::string_view::npos;  // just after the first <IDn>
  std::vector<size_t> closes;                      // start of every </IDn>, ascending
};

// Reads "<IDn>" or "</IDn>" (ID in any case, n in plain decimal without leading
// zeros) at `at`; returns n when it is below `limit`.
std::optional<size_t> ReadIdTag(std::string_view text, size_t at, bool closing, size_t limit,
                                size_t& tag_end) {
  size_t i = at + (closing ? 2 : 1);
  if (i + 2 > text.size() || AsciiLower(text.substr(i, 2)) != "id") return std::nullopt;
  i += 2;
  const size_t digits_begin = i;
  uint64_t number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits_begin < 11) {
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    ++i;
  }
  const size_t digits = i - digits_begin;
  if (digits == 0 || digits > 10 || (digits > 1 && text[digits_begin] == '0')) return std::nullopt;
  if (i >= text.size() || text[i] != '>' || number >= limit) return std::nullopt;
  tag_end = i + 1;
  return static_cast<size_t>(number);
}

// One pass over the inner text collects the ID tags below `limit`.
std::unordered_map<size_t, IdTags> CollectIdTags(std::string_view inner, size_t limit) {
  std::unordered_map<size_t, IdTags> tags;
  for (size_t at = inner.find('<'); at != std::string_view::npos; at = inner.find('<', at + 1)) {
    const bool closing = at + 1 < inner.size() && inner[at + 1] == '/';
    size_t tag_end = 0;
    const auto number = ReadIdTag(inner, at, closing, limit, tag_end);
    if (!number) continue;
    IdTags& entry = tags[*number];
    if (closing) {
      entry.closes.push_back(at);
    } else if (entry.first_open_end == std::string_view::npos) {
      entry.first_open_end = tag_end;
    }
  }
  return tags;
}

}  // namespace

std::string MakeTag(std::string_view tag, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2 * tag.size() + 5);
  out.append("<").append(tag).append(">").append(text).append("</").append(tag).append(">");
  return out;
}

std::string MakeIntTag(std::string_view tag, int32_t n) { return MakeTag(tag, std::to_string(n)); }

std::string GetTagText(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const size_t start = FindNoCase(text, open);
  if (start == std::string_view::npos) return {};
  const size_t inner = start + open.size();
  const size_t end = FindNoCase(text, "</" + std::string(tag) + ">", inner);
  if (end == std::string_view::npos) return {};
  return Trim(text.substr(inner, end - inner));
}

int32_t GetTagInt(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return 0;
  const size_t inner = start + open.size();
  const size_t end = text.find("</" + std::string(tag) + ">", inner);
  if (end == std::string_view::npos) return 0;
  return ParseLeadingInt(TrimView(text.substr(inner, end - inner)));
}

std::string EncodeTaggedList(const std::vector<std::string>& list, std::string_view tag) {
  std::string items;
  int32_t count = 0;
  for (const std::string& entry : list) {
    if (entry.empty()) continue;
    items += MakeTag("ID" + std::to_string(count), entry);
    ++count;
  }
  return MakeTag(tag, MakeIntTag("NUM", count) + items);
}

size_t DecodeTaggedList(std::string_view text, std::string_view tag,
                        std::vector<std::string>& list) {
  list.clear();
  const std::string inner = GetTagText(text, tag);
  const int32_t count = GetTagInt(inner, "NUM");
  if (count <= 0) return 0;
  // The count is only a claim: the list never reaches past the largest ID the
  // text holds, so a huge or hostile count costs nothing. No ID can be larger
  // than the text is long.
  const size_t limit = std::min(static_cast<size_t>(count), inner.size());
  const auto tags = CollectIdTags(inner, limit);
  size_t size = 0;
  for (const auto& [number, where] : tags) {
    if (where.first_open_end != std::string_view::npos) size = std::max(size, number + 1);
  }
  list.resize(size);
  for (const auto& [number, where] : tags) {
    if (number >= size || where.first_open_end == std::string_view::npos) continue;
    const auto close =
        std::lower_bound(where.closes.begin(), where.closes.end(), where.first_open_end);
    if (close == where.closes.end()) continue;
    const std::string_view entry(inner);
    list[number] = Trim(entry.substr(where.first_open_end, *close - where.first_open_end));
  }
  return list.size();
}

}  // namespace tavolin
