/*
 * Trims, searches and replaces text, reads numbers and converts between UTF-8 and UTF-16LE with
 * ICU. The functions share no state. Letter case and white space are judged byte by byte and for
 * ASCII only, so this handling never changes or cuts a multi-byte UTF-8 character. SanitizeUtf8
 * first asks IsValidUtf8 and walks through the text with Utf8SequenceAt only when the answer is
 * no.
 */
#include "base/text.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace tavolin {
namespace {

// std::isspace would depend on the locale and is undefined for negative char values, which UTF-8
// bytes above 0x7F are where char is signed.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLowerChar);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpperChar);
  return out;
}

std::string_view TrimView(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && AsciiLowerChar(haystack[i + k]) == AsciiLowerChar(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  return FindNoCase(haystack, needle) != std::string_view::npos;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty `from` would match at `last` again and again without moving on.
  if (from.empty()) return;
  size_t pos = text.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t last = 0;
  for (; pos != std::string::npos; pos = text.find(from, last)) {
    // The search goes on in the old text behind the match, so inserted text is not searched: "aaa"
    // with "aa" replaced by "a" gives "aa".
    out.append(text, last, pos - last);
    out.append(to);
    last = pos + from.size();
  }
  out.append(text, last, std::string::npos);
  text = std::move(out);
}

int32_t ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at 2147483648 after each digit keeps the next multiplication far from 64-bit
    // overflow and still lets "-2147483648" come out exactly. Without the minus sign, the clamp
    // below makes it 2147483647.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Without the unsigned casts a low byte from 0x80 up could be sign-extended and overwrite the
    // high byte: E9 00 must give 0x00E9.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  if (units.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  const auto* source = reinterpret_cast<const UChar*>(units.data());
  // One unit takes at most 3 bytes in UTF-8, so this limit keeps the resulting length within
  // int32_t.
  const auto count = static_cast<int32_t>(std::min<size_t>(units.size(), INT32_MAX / 4));
  u_strToUTF8WithSub(nullptr, 0, &length, source, count, 0xFFFD, nullptr, &status);
  std::string out(static_cast<size_t>(length), '\0');
  // The first call only measures and ends with a buffer overflow status. ICU functions do nothing
  // when they are handed a failed status, so it is reset before the second call.
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), length, &length, source, count, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  if (utf8.empty()) return {};
  const auto count = static_cast<int32_t>(std::min<size_t>(utf8.size(), INT32_MAX / 4));
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), count, 0xFFFD, nullptr, &status);
  std::vector<UChar> units(static_cast<size_t>(length));
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units.data(), length, &length, utf8.data(), count, 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return {};
  std::string out(units.size() * 2, '\0');
  // Splitting by value gives the low byte first on any machine: U+20AC becomes AC 20.
  for (size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  // Text too long for the int32_t index counts as invalid. SanitizeUtf8 then takes its slower
  // path, which has no such limit.
  return bytes.size() <= INT32_MAX;
}

size_t Utf8SequenceAt(std::string_view text, bool& valid) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  // No UTF-8 sequence is longer than 4 bytes, so a longer text needs no wider window.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), 4));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(s, i, length, c);
  valid = c >= 0;
  return static_cast<size_t>(i);
}

std::string SanitizeUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  while (!bytes.empty()) {
    bool valid = false;
    const size_t length = Utf8SequenceAt(bytes, valid);
    out.append(valid ? bytes.substr(0, length) : std::string_view("\xEF\xBF\xBD"));
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace tavolin
