/*
 * Writes a local path as a file address byte by byte: KeptAsIs names the bytes copied unchanged,
 * and the others become "%" and two hex digits.
 */
#include "ui/logic/files/file_url.h"

namespace tavolin {
namespace {

bool KeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string FileUrlOf(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + path.size());
  for (const char ch : path) {
    // Unsigned, so that the shift below gives a valid index: byte 0xC3 becomes "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      url += ch;
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

}  // namespace tavolin
