// Decodes arbitrary text as a tagged list and compares the entries with the
// plain tag search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/tagged_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> list;
  const size_t count = tavolin::DecodeTaggedList(text, "INC", list);
  if (count != list.size() || count > size) __builtin_trap();

  const std::string inner = tavolin::GetTagText(text, "INC");
  const int32_t claimed = tavolin::GetTagInt(inner, "NUM");
  if (claimed <= 0 && count != 0) __builtin_trap();
  if (claimed > 0 && count > static_cast<size_t>(claimed)) __builtin_trap();
  // Within the list every entry is what the tag search finds; past its end
  // (below the claimed count) the search finds nothing.
  const size_t end =
      std::min<size_t>({static_cast<size_t>(std::max(claimed, 0)), inner.size(), count + 16});
  for (size_t i = count > 16 ? count - 16 : 0; i < end; ++i) {
    const std::string found = tavolin::GetTagText(inner, "ID" + std::to_string(i));
    if (found != (i < count ? list[i] : std::string())) __builtin_trap();
  }
  return 0;
}
