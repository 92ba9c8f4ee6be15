// JSON string literals, the one escaper of every JSON and script text the
// program writes: the JSON listing, the data the settings view hands to its
// scripts, and the search index's script files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavolin {

// What a literal must survive beyond a JSON parser. Every form escapes the
// quote, the backslash and control characters; the forms differ in what they
// do with the rest.
enum class JsonForm : uint8_t {
  // A file of its own, read by JSON parsers: a byte sequence that is not
  // UTF-8 becomes U+FFFD, everything else is copied.
  kFile,
  // Data run by a script: U+2028 and U+2029 are escaped too (they end a line
  // in older script engines); everything else, ill-formed bytes included, is
  // copied, so the result is as long as the input plus its escapes.
  kScriptData,
  // Safe anywhere in a page: "<", ">", "&" and DEL are escaped as well, and
  // bytes that are not valid UTF-8 become lone surrogates the page scripts
  // know: the first byte of an ill-formed sequence U+DC00 + byte, each further
  // byte of it U+DD00 + byte.
  kInPage,
};

// `text` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text, JsonForm form);
// The same without the quotes.
void AppendJsonText(std::string& out, std::string_view text, JsonForm form);

}  // namespace tavolin
