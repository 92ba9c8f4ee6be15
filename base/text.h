// Small text helpers shared by every module. Text in memory is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavolin {

// Letter case: only the ASCII letters A to Z and a to z change.
inline char AsciiLowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
inline char AsciiUpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Removes blanks, tabs, CR, LF, VT and FF.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

bool ContainsNoCase(std::string_view haystack, std::string_view needle);
// Position of needle in haystack at or after `from`, ignoring ASCII case.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Reads a decimal integer the way atoi/wcstol do: leading white space and a sign
// are allowed, reading stops at the first other character, no digits gives 0.
// Values beyond 32 bits saturate instead of overflowing.
int32_t ParseLeadingInt(std::string_view text);

// Encodings. Invalid input never fails: it becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf8ToUtf16Le(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);
// Bytes of the UTF-8 sequence that starts non-empty `text`. When it is
// ill-formed, `valid` is false and the length is that of the part that becomes
// one U+FFFD (at least 1).
size_t Utf8SequenceAt(std::string_view text, bool& valid);
std::string SanitizeUtf8(std::string_view bytes);  // invalid sequences as U+FFFD

}  // namespace tavolin
