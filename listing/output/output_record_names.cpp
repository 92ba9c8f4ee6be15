#include "listing/output/output_record_names.h"

#include <algorithm>

namespace tavolin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A folder id or bucket number as a run writes it: decimal, no leading zero.
bool IsNumber(std::string_view text) {
  return !text.empty() && text.size() <= 20 && std::all_of(text.begin(), text.end(), IsDigit) &&
         (text.size() == 1 || text.front() != '0');
}

bool IsPageExtension(std::string_view text, const RecordNameRules& rules) {
  return std::find(rules.extensions.begin(), rules.extensions.end(), text) !=
         rules.extensions.end();
}

// TITLE + "-" + id + extension: the page of folder `id`; `id` is set to it.
bool IsFolderPageName(std::string_view name, const RecordNameRules& rules, std::string_view& id) {
  if (!name.starts_with(rules.title)) return false;
  std::string_view rest = name.substr(rules.title.size());
  if (!rest.starts_with('-')) return false;
  rest.remove_prefix(1);
  const size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
  id = rest.substr(0, digits);
  return IsNumber(id) && id != "0" && IsPageExtension(rest.substr(digits), rules);
}

// ".search.js", ".search-e7.js", ".search-t12.js", ".search-p4711.js": the
// search index's head, entry parts, shards and pieces of their own.
bool IsSearchIndexName(std::string_view rest) {
  if (rest == ".search.js") return true;
  if (!rest.starts_with(".search-") || !rest.ends_with(".js")) return false;
  const std::string_view part = rest.substr(8, rest.size() - 8 - 3);
  if (part == "ui") return true;
  return (part.starts_with('e') || part.starts_with('t') || part.starts_with('p')) &&
         IsNumber(part.substr(1));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

bool IsRecordableExtension(std::string_view extension) {
  if (extension.size() < 2 || extension.size() > 17 || extension.front() != '.') return false;
  const bool plain = std::all_of(extension.begin() + 1, extension.end(), [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
  });
  return plain && !EqualsIgnoringAsciiCase(extension, ".kelo") &&
         !EqualsIgnoringAsciiCase(extension, ".tavolin");
}

// One line per shape a run writes beside the main page.
bool IsOwnFileName(std::string_view name, const RecordNameRules& rules) {
  if (!name.starts_with(rules.title)) return false;
  const std::string_view rest = name.substr(rules.title.size());
  std::string_view id;
  return IsPageExtension(rest, rules)           // TITLE.html: the main page
         || rest == ".css"                      // TITLE.css: the style sheet
         || rest == ".json"                     // TITLE.json: the listing file
         || IsSearchIndexName(rest)             // TITLE.search-e3.js: the search index
         || IsFolderPageName(name, rules, id);  // TITLE-17.html: a folder page
}

bool IsOwnBucketPageName(std::string_view name, std::string_view bucket,
                         const RecordNameRules& rules) {
  std::string_view id;
  if (!IsFolderPageName(name, rules, id) || !IsNumber(bucket)) return false;
  // Folder `id` has its page in bucket id / 1000.
  const std::string_view thousands = id.size() > 3 ? id.substr(0, id.size() - 3) : "0";
  return thousands == bucket;
}

bool IsOwnBucketRootName(std::string_view name, const RecordNameRules& rules) {
  return name.size() == rules.title.size() + 2 && name.starts_with(rules.title) &&
         name.ends_with("--");
}

bool IsOwnBucketName(std::string_view name) { return IsNumber(name); }

}  // namespace tavolin
