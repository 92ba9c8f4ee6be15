/*
 * Alternates two steps until the text is used up: a run of plain bytes is copied in one append,
 * then the character that stopped the run is escaped, copied or replaced. IsPlain decides where a
 * run stops, and AppendIllFormed handles sequences that are not valid UTF-8. Output is only ever
 * appended, so what `out` already holds stays in front.
 */
#include "base/json_string.h"

#include <algorithm>

#include "base/text.h"

namespace tavolin {
namespace {

constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

void AppendEscape(std::string& out, unsigned value) {
  out += "\\u";
  out += kHex[(value >> 12) & 0xF];
  out += kHex[(value >> 8) & 0xF];
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

// Bytes that are copied as they are in every form, found in one sweep.
bool IsPlain(char c, JsonForm form) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') return false;
  return form != JsonForm::kInPage || (byte != '<' && byte != '>' && byte != '&' && byte != 0x7F);
}

void AppendIllFormed(std::string& out, std::string_view sequence, JsonForm form) {
  switch (form) {
    case JsonForm::kFile:
      out += kReplacementCharacter;
      return;
    case JsonForm::kScriptData:
      out += sequence;
      return;
    case JsonForm::kInPage:
      for (size_t i = 0; i < sequence.size(); ++i) {
        AppendEscape(out, (i == 0 ? 0xDC00u : 0xDD00u) + static_cast<unsigned char>(sequence[i]));
      }
      return;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text, JsonForm form) {
  out += '"';
  AppendJsonText(out, text, form);
  out += '"';
}

// `text` must not view into `out`, whose storage may move as it grows.
void AppendJsonText(std::string& out, std::string_view text, JsonForm form) {
  while (!text.empty()) {
    const auto plain = static_cast<size_t>(
        std::find_if(text.begin(), text.end(), [form](char c) { return !IsPlain(c, form); }) -
        text.begin());
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    const auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else {
        AppendEscape(out, c);
      }
      text.remove_prefix(1);
      continue;
    }
    bool valid = false;
    const size_t length = Utf8SequenceAt(text, valid);
    const std::string_view sequence = text.substr(0, length);
    if (!valid) {
      AppendIllFormed(out, sequence, form);
    } else if (form != JsonForm::kFile &&
               (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9")) {
      AppendEscape(out, sequence[2] == '\xA8' ? 0x2028 : 0x2029);
    } else {
      out += sequence;
    }
    text.remove_prefix(length);
  }
}

}  // namespace tavolin
