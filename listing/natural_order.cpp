#include "listing/natural_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "app/text.h"

namespace tavolin {
namespace {

UCollator* OpenCollator() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("", &status);  // the root locale
  if (U_SUCCESS(status)) ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  if (U_SUCCESS(status)) ucol_setStrength(collator, UCOL_SECONDARY);  // case ignored
  if (U_FAILURE(status)) {
    ucol_close(collator);
    throw std::runtime_error("cannot open the ICU collator");
  }
  return collator;
}

UCollator* CloneCollator(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* clone = ucol_clone(collator, &status);
  if (U_FAILURE(status)) {
    ucol_close(clone);
    throw std::runtime_error("cannot clone the ICU collator");
  }
  return clone;
}

int32_t ClampLength(size_t length) {
  return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX / 2));
}

int Sign(UCollationResult result) {
  return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

}  // namespace

NaturalOrder::NaturalOrder() : collator_(OpenCollator()) {}

NaturalOrder::NaturalOrder(const NaturalOrder& other) : collator_(CloneCollator(other.collator_)) {}

NaturalOrder& NaturalOrder::operator=(const NaturalOrder& other) {
  if (this != &other) {
    UCollator* clone = CloneCollator(other.collator_);
    ucol_close(collator_);
    collator_ = clone;
  }
  return *this;
}

NaturalOrder::NaturalOrder(NaturalOrder&& other) noexcept
    : collator_(std::exchange(other.collator_, nullptr)) {}

NaturalOrder& NaturalOrder::operator=(NaturalOrder&& other) noexcept {
  std::swap(collator_, other.collator_);
  return *this;
}

NaturalOrder::~NaturalOrder() { ucol_close(collator_); }

// Each invalid sequence becomes one U+FFFD, so a converted name has at most as
// many UTF-16 units as the name has bytes.
const std::u16string& NaturalOrder::ToUtf16(std::string_view text, std::u16string& buffer) {
  const int32_t length = ClampLength(text.size());
  buffer.resize(static_cast<size_t>(length));
  if (length == 0) return buffer;
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(buffer.data(), length, &written, text.data(), length, 0xFFFD, nullptr,
                       &status);
  buffer.resize(U_SUCCESS(status) ? static_cast<size_t>(written) : 0);
  return buffer;
}

int NaturalOrder::Compare(std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  if (IsValidUtf8(a) && IsValidUtf8(b)) {  // the common case needs no conversion
    const UCollationResult result = ucol_strcollUTF8(
        collator_, a.data(), ClampLength(a.size()), b.data(), ClampLength(b.size()), &status);
    if (U_SUCCESS(status)) return Sign(result);
  }
  // The same conversion as for sort keys, so both orders agree on broken bytes.
  const std::u16string& left = ToUtf16(a, first_);
  const std::u16string& right = ToUtf16(b, second_);
  return Sign(ucol_strcoll(collator_, left.data(), static_cast<int32_t>(left.size()),
                           right.data(), static_cast<int32_t>(right.size())));
}

void NaturalOrder::AppendSortKey(std::string_view text, std::string& out) {
  const std::u16string& units = ToUtf16(text, first_);
  const auto count = static_cast<int32_t>(units.size());
  if (key_.size() < 64) key_.resize(256);
  int32_t length = ucol_getSortKey(collator_, units.data(), count, key_.data(),
                                   static_cast<int32_t>(key_.size()));
  if (length > static_cast<int32_t>(key_.size())) {
    key_.resize(static_cast<size_t>(length));
    length = ucol_getSortKey(collator_, units.data(), count, key_.data(), length);
  }
  // The key ends with a zero byte and holds no other; without it, a shorter
  // key that is a prefix of a longer one still sorts first.
  if (length > 0) out.append(reinterpret_cast<const char*>(key_.data()), length - 1);
}

std::string NaturalOrder::SortKey(std::string_view text) {
  std::string key;
  AppendSortKey(text, key);
  return key;
}

}  // namespace tavolin
