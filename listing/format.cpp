#include "listing/format.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace tavolin {
namespace {

static_assert(sizeof(time_t) == 8, "FormatDate needs a 64-bit time_t");

// ---------------------------------------------------------------------------
// Numbers and sizes

struct Separators {
  char thousands;
  char decimal;
};

Separators SeparatorsOf(const CProject& project) {
  if (project.MISC_SIZETS == "C") return {',', '.'};
  if (project.MISC_SIZETS == "I") return {' ', '.'};
  return {'.', ','};
}

void AppendThousands(std::string& out, uint64_t value, char separator) {
  // 20 digits and 6 separators at most.
  std::array<char, 32> buffer;
  size_t pos = buffer.size();
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0) buffer[--pos] = separator;
    buffer[--pos] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++digits;
  } while (value != 0);
  out.append(buffer.data() + pos, buffer.size() - pos);
}

// Sizes of 1024 bytes and more: whole units with up to two truncated decimals.
void AppendAutomaticSize(std::string& out, uint64_t bytes, Separators separators) {
  struct Unit {
    int shift;
    const char* text;
  };
  static constexpr Unit kUnits[] = {{10, " KB"}, {20, " MB"}, {30, " GB"}, {40, " TB"}};
  Unit unit{50, " PB"};
  for (const Unit& candidate : kUnits) {
    if (bytes < (uint64_t{1} << (candidate.shift + 10))) {
      unit = candidate;
      break;
    }
  }
  const uint64_t whole = bytes >> unit.shift;
  // The hundredths come from the remainder alone, which cannot overflow even
  // where bytes * 100 would.
  const uint64_t remainder = bytes & ((uint64_t{1} << unit.shift) - 1);
  const uint64_t hundredths = (remainder * 100) >> unit.shift;
  AppendThousands(out, whole, separators.thousands);
  if (hundredths != 0) {
    out += separators.decimal;
    out += static_cast<char>('0' + hundredths / 10);
    out += static_cast<char>('0' + hundredths % 10);
  }
  out += unit.text;
}

// ---------------------------------------------------------------------------
// Dates

struct DateStyle {
  bool day_first = false;  // "%d.%m.%Y" instead of "%m/%d/%Y"
  int time_fields = 2;     // 0: no time, 2: %H:%M, 3: %H:%M:%S
  bool utc = false;        // UTC time followed by " UTC%z"
};

DateStyle DateStyleOf(std::string_view code) {
  if (code == "2") return {true, 2, false};
  if (code == "3") return {false, 0, false};
  if (code == "4") return {true, 0, false};
  if (code == "5") return {false, 3, false};
  if (code == "6") return {true, 3, false};
  if (code == "7") return {false, 2, true};
  if (code == "8") return {true, 2, true};
  if (code == "9") return {false, 3, true};
  if (code == "10") return {true, 3, true};
  return {false, 2, false};
}

struct BrokenDown {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int hour;
  int minute;
  int second;
};

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Proleptic Gregorian calendar, the way gmtime breaks a time down. Fails where
// the year no longer fits struct tm, as gmtime does.
std::optional<BrokenDown> BreakDown(int64_t seconds) {
  int64_t rest = seconds % 86400;
  int64_t days = seconds / 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to civil date (era-based, valid for the whole int64 day range).
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year - 1900 > INT_MAX || year - 1900 < INT_MIN) return std::nullopt;
  return BrokenDown{year,
                    month,
                    day,
                    static_cast<int>(rest / 3600),
                    static_cast<int>(rest / 60 % 60),
                    static_cast<int>(rest % 60)};
}

// A date text is short; building it in place spares the string's growth checks.
class DateText {
 public:
  void Put(char c) { data_[size_++] = c; }
  void Put(std::string_view text) {
    for (const char c : text) Put(c);
  }
  void PutTwoDigits(int value) {
    Put(static_cast<char>('0' + value / 10));
    Put(static_cast<char>('0' + value % 10));
  }
  // %Y: the year in decimal without padding, with a sign when negative.
  void PutYear(int64_t year) {
    if (year < 0) Put('-');
    uint64_t magnitude =
        year < 0 ? 0 - static_cast<uint64_t>(year) : static_cast<uint64_t>(year);
    std::array<char, 20> digits;
    size_t pos = digits.size();
    do {
      digits[--pos] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    Put(std::string_view(digits.data() + pos, digits.size() - pos));
  }
  // Sign and four digits, like %z.
  void PutZoneOffset(long east_seconds) {
    Put(east_seconds < 0 ? '-' : '+');
    const long magnitude = east_seconds < 0 ? -east_seconds : east_seconds;
    PutTwoDigits(static_cast<int>(std::min(magnitude / 3600, 99L)));
    PutTwoDigits(static_cast<int>(magnitude / 60 % 60));
  }
  std::string Text() const { return std::string(data_.data(), size_); }

 private:
  std::array<char, 64> data_;  // the longest date text has 34 characters
  size_t size_ = 0;
};

// The time zone as tzset() last read it, for every thread.
struct ZoneSnapshot {
  bool known = false;
  bool hasTz = false;
  std::string zone;
  long standardOffset = 0;
};

std::mutex& ZoneLock() {
  static std::mutex lock;
  return lock;
}

ZoneSnapshot& Zone() {
  static ZoneSnapshot zone;
  return zone;
}

void ReadZone(ZoneSnapshot& zone) {
  const char* tz = std::getenv("TZ");
  tzset();
  zone.known = true;
  zone.hasTz = tz != nullptr;
  zone.zone = tz != nullptr ? tz : "";
  zone.standardOffset = -timezone;
}

// East of UTC, for the zone TZ names; read again only when TZ changed since.
long ZoneStandardOffset(bool hasTz, const std::string& zone) {
  const std::lock_guard guard(ZoneLock());
  ZoneSnapshot& snapshot = Zone();
  if (!snapshot.known || snapshot.hasTz != hasTz || (hasTz && snapshot.zone != zone)) {
    ReadZone(snapshot);
  }
  return snapshot.standardOffset;
}


// The local zone's offsets, remembered per span of time. Asking the C library
// for every one of a million file times is what makes listings slow; a tree's
// times fall into few spans between daylight-saving changes.
//
// A span is found by probing outward from the asked time in steps shorter
// than the shortest time in which any zone has left an offset and come back
// to it (about four days in the time zone database), so two probes with the
// same offset prove the offset between them; where a probe differs, a binary
// search finds the change to the second.
class LocalOffsetCache {
 public:
  // East offset from UTC in seconds at `time`; nullopt when the C library
  // cannot break the time down.
  std::optional<long> OffsetAt(int64_t time) {
    const std::optional<Span> span = SpanAt(time);
    if (!span) return std::nullopt;
    return span->offset;
  }

  struct Span {
    int64_t start;  // first second
    int64_t end;    // first second after the span
    long offset;
    bool Contains(int64_t time) const { return time >= start && time < end; }
  };

  // The span around `time` with one offset.
  std::optional<Span> SpanAt(int64_t time) {
    RefreshZone();
    if (last_.Contains(time)) return last_;
    // Spans are disjoint and sorted by start.
    auto next = std::upper_bound(spans_.begin(), spans_.end(), time,
                                 [](int64_t t, const Span& span) { return t < span.start; });
    if (next != spans_.begin() && std::prev(next)->Contains(time)) {
      last_ = *std::prev(next);
      return last_;
    }
    const std::optional<long> offset = AskLibrary(time);
    if (!offset) return std::nullopt;
    if (spans_.size() >= kMaxSpans) {
      spans_.clear();
      next = spans_.end();
    }
    Span span = FindSpan(time, *offset);
    if (next != spans_.begin()) span.start = std::max(span.start, std::prev(next)->end);
    if (next != spans_.end()) span.end = std::min(span.end, next->start);
    spans_.insert(next, span);
    last_ = span;
    return span;
  }

  // The zone's standard offset (without daylight saving), east of UTC.
  long StandardOffset() {
    RefreshZone();
    return standardOffset_;
  }

 private:
  static constexpr int64_t kStep = 2 * 86400;
  static constexpr int kMaxSteps = 96;  // about half a year each way
  static constexpr size_t kMaxSpans = 512;

  // A changed TZ variable makes every remembered span void. The zone is read
  // from the process-wide snapshot: tzset() writes globals that other
  // threads read, so only the snapshot calls it, under its lock.
  void RefreshZone() {
    const char* tz = std::getenv("TZ");
    const bool has_tz = tz != nullptr;
    if (known_ && has_tz == hasTz_ && (!has_tz || zone_ == tz)) return;
    known_ = true;
    hasTz_ = has_tz;
    zone_ = has_tz ? tz : "";
    standardOffset_ = ZoneStandardOffset(has_tz, zone_);
    spans_.clear();
    last_ = Span{0, 0, 0};
  }

  static std::optional<long> AskLibrary(int64_t time) {
    const time_t value = static_cast<time_t>(time);
    struct tm parts {};
    if (localtime_r(&value, &parts) == nullptr) return std::nullopt;
    return parts.tm_gmtoff;
  }

  static bool HasOffset(int64_t time, long offset) {
    const std::optional<long> found = AskLibrary(time);
    return found && *found == offset;
  }

  // Widest span around `time` with `offset`, within kMaxSteps probes each way.
  static Span FindSpan(int64_t time, long offset) {
    Span span{time, time + 1, offset};
    // Backwards: `same` has the offset, `other` is the probe that does not.
    int64_t same = time;
    for (int step = 0; step < kMaxSteps; ++step) {
      int64_t probe = 0;
      if (__builtin_sub_overflow(same, kStep, &probe)) break;
      if (!HasOffset(probe, offset)) {
        int64_t other = probe;
        while (same - other > 1) {
          const int64_t mid = other + (same - other) / 2;
          (HasOffset(mid, offset) ? same : other) = mid;
        }
        break;
      }
      same = probe;
    }
    span.start = same;
    same = time;
    for (int step = 0; step < kMaxSteps; ++step) {
      int64_t probe = 0;
      if (__builtin_add_overflow(same, kStep, &probe)) break;
      if (!HasOffset(probe, offset)) {
        int64_t other = probe;
        while (other - same > 1) {
          const int64_t mid = same + (other - same) / 2;
          (HasOffset(mid, offset) ? same : other) = mid;
        }
        break;
      }
      same = probe;
    }
    span.end = same + 1;
    return span;
  }

  bool known_ = false;
  bool hasTz_ = false;
  std::string zone_;
  long standardOffset_ = 0;
  std::vector<Span> spans_;
  Span last_{0, 0, 0};
};

// One cache per thread: the generation runs on one worker thread at a time,
// and no lock is needed.
LocalOffsetCache& OffsetCache() {
  thread_local LocalOffsetCache cache;
  return cache;
}

}  // namespace

void PrepareTimeZone() {
  const std::lock_guard guard(ZoneLock());
  ReadZone(Zone());
}

std::string FormatThousands(uint64_t value, const CProject& project) {
  std::string out;
  AppendThousands(out, value, SeparatorsOf(project).thousands);
  return out;
}

std::string FormatSize(uint64_t bytes, const CProject& project) {
  const Separators separators = SeparatorsOf(project);
  std::string out;
  if (project.MISC_SIZEUNIT == "B" || (project.MISC_SIZEUNIT == "A" && bytes < 1024)) {
    AppendThousands(out, bytes, separators.thousands);
    out += " B";
  } else if (project.MISC_SIZEUNIT == "A") {
    AppendAutomaticSize(out, bytes, separators);
  } else {
    AppendThousands(out, bytes >> 10, separators.thousands);
    out += " KB";
  }
  return out;
}

std::string FormatTotalSize(uint64_t bytes, const CProject& project) {
  const Separators separators = SeparatorsOf(project);
  std::string out;
  if (bytes < 1024) {
    AppendThousands(out, bytes, separators.thousands);
    out += " Bytes";
    return out;
  }
  AppendAutomaticSize(out, bytes, separators);
  out += " (";
  AppendThousands(out, bytes, separators.thousands);
  out += " Bytes)";
  return out;
}

std::string FormatDate(int64_t time, const CProject& project) {
  const DateStyle style = DateStyleOf(project.MISC_DATEFORMAT);
  LocalOffsetCache& cache = OffsetCache();
  int64_t shown = time;
  if (!style.utc) {
    const std::optional<long> offset = cache.OffsetAt(time);
    if (!offset) return {};
    shown = time + *offset;  // cannot overflow: the library broke `time` down
  }
  const std::optional<BrokenDown> parts = BreakDown(shown);
  if (!parts) return {};

  DateText out;
  if (style.day_first) {
    out.PutTwoDigits(parts->day);
    out.Put('.');
    out.PutTwoDigits(parts->month);
    out.Put('.');
  } else {
    out.PutTwoDigits(parts->month);
    out.Put('/');
    out.PutTwoDigits(parts->day);
    out.Put('/');
  }
  out.PutYear(parts->year);
  if (style.time_fields >= 2) {
    out.Put(' ');
    out.PutTwoDigits(parts->hour);
    out.Put(':');
    out.PutTwoDigits(parts->minute);
  }
  if (style.time_fields == 3) {
    out.Put(':');
    out.PutTwoDigits(parts->second);
  }
  if (style.utc) {
    out.Put(" UTC");
    out.PutZoneOffset(cache.StandardOffset());
  }
  return out.Text();
}

bool DatesInUtc(const CProject& project) { return DateStyleOf(project.MISC_DATEFORMAT).utc; }

std::optional<long> ZoneOffsets::At(int64_t time) {
  if (time >= start_ && time < end_) return offset_;
  const auto span = OffsetCache().SpanAt(time);
  if (!span) return std::nullopt;
  start_ = span->start;
  end_ = span->end;
  offset_ = span->offset;
  return offset_;
}

std::string StandardZoneOffsetText() {
  DateText out;
  out.PutZoneOffset(OffsetCache().StandardOffset());
  return out.Text();
}

}  // namespace tavolin
