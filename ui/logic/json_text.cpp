/*
 * Writes strings and lists of values as JSON text. Both list builders append to one growing string
 * and leave the escaping to AppendJsonString. Bytes from 0x80 up are copied except for the two
 * separators, so UTF-8 input stays UTF-8.
 */
#include "ui/logic/json_text.h"

namespace tavolin {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // Line and paragraph separators end a line in older script engines.
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Each separator takes three bytes, E2 80 A8 or E2 80 A9; the loop's own step skips the
      // third one.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string JsonOfValues(const std::vector<PageValue>& values) {
  size_t size = 2;
  // The 8 covers two brackets, four quotes, the comma inside the pair and the one before it.
  // Escapes are not counted; they only make the string grow.
  for (const PageValue& value : values) size += value.id.size() + value.html.size() + 8;
  std::string json;
  json.reserve(size);
  json += '[';
  for (const PageValue& value : values) {
    // A size above 1 means that an element already follows the opening bracket.
    if (json.size() > 1) json += ',';
    json += '[';
    AppendJsonString(json, value.id);
    json += ',';
    AppendJsonString(json, value.html);
    json += ']';
  }
  json += ']';
  return json;
}

std::string JsonOfStrings(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& text : texts) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, text);
  }
  json += ']';
  return json;
}

}  // namespace tavolin
