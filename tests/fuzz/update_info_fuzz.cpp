// Any update description: all five numbers or none, and no undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  tavolin::UpdateInfo info;
  const bool found = tavolin::ParseUpdateInfo(body, info);
  const int missing =
      (info.V == -1) + (info.M == -1) + (info.B == -1) + (info.R == -1) + (info.Y == -1);
  if (found ? missing != 0 : missing != 5) __builtin_trap();
  return 0;
}
