// Numbers, sizes and dates as the project's format codes ask, independent of
// the regional settings; only dates use the local time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavolin {

struct CProject;

std::string FormatThousands(uint64_t value, const CProject& project);
std::string FormatSize(uint64_t bytes, const CProject& project);
std::string FormatTotalSize(uint64_t bytes, const CProject& project);
// Seconds since 1970-01-01 UTC; empty when the time cannot be broken down.
std::string FormatDate(int64_t time, const CProject& project);

// Reads the time zone (tzset) for every thread that formats dates: called
// once before they start, as tzset() sets globals they would read.
void PrepareTimeZone();
// Whether the project's date code shows times in UTC, not local time.
bool DatesInUtc(const CProject& project);

// The local zone's offsets east of UTC in seconds, as FormatDate uses them,
// for the many times of one pass over a tree: the span of the last answer is
// kept, so a time in it is answered without a call; nullopt when the time
// cannot be broken down.
class ZoneOffsets {
 public:
  std::optional<long> At(int64_t time);

 private:
  int64_t start_ = 0;  // the span [start_, end_) has offset_
  int64_t end_ = 0;
  long offset_ = 0;
};
// The text FormatDate writes after "UTC" in its UTC patterns: +0100.
std::string StandardZoneOffsetText();

}  // namespace tavolin
