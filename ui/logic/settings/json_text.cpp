/*
 * Builds each JSON array by appending to one string, with ids, HTML and texts all written through
 * AppendJsonString in its script-data form.
 */
#include "ui/logic/settings/json_text.h"

#include "base/json_string.h"

namespace tavolin {

std::string JsonOfValues(const std::vector<PageValue>& values) {
  // Two characters for the outer brackets and eight per pair for its brackets, commas and quotes.
  // Escapes may still make the string grow beyond this.
  size_t size = 2;
  for (const PageValue& value : values) size += value.id.size() + value.html.size() + 8;
  std::string json;
  json.reserve(size);
  json += '[';
  for (const PageValue& value : values) {
    if (json.size() > 1) json += ',';
    json += '[';
    AppendJsonString(json, value.id, JsonForm::kScriptData);
    json += ',';
    AppendJsonString(json, value.html, JsonForm::kScriptData);
    json += ']';
  }
  json += ']';
  return json;
}

std::string JsonOfStrings(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (const std::string& text : texts) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, text, JsonForm::kScriptData);
  }
  json += ']';
  return json;
}

}  // namespace tavolin
