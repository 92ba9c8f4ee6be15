// Any file name: its text holds no markup, and its address decodes back to
// exactly the name's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/links.h"

namespace {

// Lower-case digits are refused on purpose of the comparison below: an address with %2f would stay
// undecoded and not match the name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the attribute escaping, then the percent-encoding.
std::string DecodeAddress(std::string_view address) {
  std::string unescaped;
  for (size_t i = 0; i < address.size(); ++i) {
    // One pass only, so "&amp;amp;" becomes "&amp;" and is not shortened again. The loop adds the
    // fifth step to the 4.
    if (address.substr(i, 5) == "&amp;") {
      unescaped += '&';
      i += 4;
    } else {
      unescaped += address[i];
    }
  }
  std::string decoded;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    // A percent sign without two hex digits after it is copied as it is. "%C3" gives 12 * 16 + 3 =
    // 195.
    if (unescaped[i] == '%' && i + 2 < unescaped.size() && HexValue(unescaped[i + 1]) >= 0 &&
        HexValue(unescaped[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(unescaped[i + 1]) * 16 + HexValue(unescaped[i + 2]));
      i += 2;
    } else {
      decoded += unescaped[i];
    }
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  // With the flag set, the address may hold no blank; without it, blanks may stay. Both forms must
  // decode to the same bytes.
  for (const bool spaces : {true, false}) {
    std::string address;
    // LetterCase::Keep is needed, since a changed case could not be undone by decoding.
    tavolin::AppendNameAddress(address, name, tavolin::LetterCase::Keep, spaces);
    if (address.find_first_of("\"<>#?\\\n") != std::string::npos) __builtin_trap();
    if (spaces && address.find(' ') != std::string::npos) __builtin_trap();
    if (DecodeAddress(address) != name) __builtin_trap();
  }
  std::string text;
  tavolin::AppendNameText(text, name, tavolin::LetterCase::Keep);
  if (text.find_first_of("<>\"") != std::string::npos) __builtin_trap();
  return 0;
}
