#include "project/project_file.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/settings_file.h"
#include "base/text.h"
#include "project/tagged_list.h"

namespace tavolin {
namespace {

constexpr std::string_view kHeaderLine = "// Vornat Tavolin";
// A value arrives in a buffer of 65,536 UTF-16 units, so at most 65,535 of them.
constexpr size_t kMaxValueUnits = 65535;

enum class Kind {
  kText,       // set when the file holds a non-empty value
  kAlwaysSet,  // set from the file even when empty: empty means "no column" here
  kMode,
  kIncludes,
  kExcludes,
  // An opt-in switch added after the classic file layout: read like kText, but
  // written only when it is on or the file holds it already, so a project that
  // does not use it keeps exactly the classic file.
  kSwitch,
};

struct KeySpec {
  std::string_view section;
  std::string_view key;
  Kind kind;
  std::string CProject::*field;
};

// Every stored key, in the order a new file lists them.
constexpr KeySpec kKeys[] = {
    {"OUTPUT", "TITLE", Kind::kText, &CProject::OUTPUT_TITLE},
    {"OUTPUT", "EXT", Kind::kText, &CProject::OUTPUT_EXT},
    {"OUTPUT", "FOLDER", Kind::kText, &CProject::OUTPUT_FOLDER},
    {"OUTPUT", "JSON", Kind::kSwitch, &CProject::OUTPUT_JSON},
    {"SOURCE", "FOLDER", Kind::kText, &CProject::SOURCE_FOLDER},
    {"SOURCE", "SUBFOLDER", Kind::kText, &CProject::SOURCE_SUBFOLDER},
    {"SOURCE", "INCLUDES", Kind::kIncludes, nullptr},
    {"SOURCE", "EXCLUDES", Kind::kExcludes, nullptr},
    {"SOURCE", "SYSTEM", Kind::kText, &CProject::SOURCE_SYSTEM},
    {"TABLE", "MODE", Kind::kMode, nullptr},
    {"TABLE", "WIDTH", Kind::kText, &CProject::TABLE_WIDTH},
    {"TABLE", "ALIGN", Kind::kText, &CProject::TABLE_ALIGN},
    {"TABLE", "WSIZE", Kind::kAlwaysSet, &CProject::TABLE_WSIZE},
    {"TABLE", "WFILE", Kind::kText, &CProject::TABLE_WFILE},
    {"TABLE", "WDATE", Kind::kAlwaysSet, &CProject::TABLE_WDATE},
    {"TABLE", "WCUSTOM", Kind::kAlwaysSet, &CProject::TABLE_WCUSTOM},
    {"TABLE", "SUMMARY", Kind::kText, &CProject::TABLE_SUMMARY},
    {"TABLE", "HEADER", Kind::kText, &CProject::TABLE_HEADER},
    {"TABLE", "COLORDER", Kind::kText, &CProject::TABLE_COLORDER},
    {"TABLE", "FILTER", Kind::kSwitch, &CProject::TABLE_FILTER},
    {"TABLE", "SEARCH", Kind::kSwitch, &CProject::TABLE_SEARCH},
    {"LINK", "FILES", Kind::kText, &CProject::LINK_FILES},
    {"LINK", "PREFIX", Kind::kText, &CProject::LINK_PREFIX},
    {"LINK", "HOME", Kind::kText, &CProject::LINK_HOME},
    {"LINK", "HOMEURL", Kind::kText, &CProject::LINK_HOMEURL},
    {"LINK", "TOP", Kind::kText, &CProject::LINK_TOP},
    {"LINK", "UP", Kind::kText, &CProject::LINK_UP},
    {"LINK", "SPACES", Kind::kText, &CProject::LINK_SPACES},
    {"LINK", "FILENAMES", Kind::kText, &CProject::LINK_FILENAMES},
    {"LINK", "LINKS", Kind::kText, &CProject::LINK_LINKS},
    {"MISC", "DATEFORMAT", Kind::kText, &CProject::MISC_DATEFORMAT},
    {"MISC", "CREATEDATE", Kind::kText, &CProject::MISC_CREATEDATE},
    {"MISC", "SIZEUNIT", Kind::kText, &CProject::MISC_SIZEUNIT},
    {"MISC", "SIZETS", Kind::kText, &CProject::MISC_SIZETS},
    {"MISC", "FOLDERSIZE", Kind::kText, &CProject::MISC_FOLDERSIZE},
    {"TEXT", "MAINTITLE", Kind::kText, &CProject::TEXT_MAINTITLE},
    {"TEXT", "FOLDERTITLE", Kind::kText, &CProject::TEXT_FOLDERTITLE},
    {"TEXT", "ROOT", Kind::kText, &CProject::TEXT_ROOT},
    {"TEXT", "HOME", Kind::kText, &CProject::TEXT_HOME},
    {"TEXT", "UP", Kind::kText, &CProject::TEXT_UP},
    {"TEXT", "COLSIZE", Kind::kText, &CProject::TEXT_COLSIZE},
    {"TEXT", "COLFILE", Kind::kText, &CProject::TEXT_COLFILE},
    {"TEXT", "COLDATE", Kind::kText, &CProject::TEXT_COLDATE},
    {"TEXT", "COLDESC", Kind::kText, &CProject::TEXT_COLDESC},
    {"TEXT", "TOTAL", Kind::kText, &CProject::TEXT_TOTAL},
    {"TEXT", "IN", Kind::kText, &CProject::TEXT_IN},
    {"TEXT", "FILE", Kind::kText, &CProject::TEXT_FILE},
    {"CSS", "FONTFAM", Kind::kText, &CProject::CSS_FONTFAM},
    {"CSS", "FONTSIZE", Kind::kText, &CProject::CSS_FONTSIZE},
    {"CSS", "EXTERN", Kind::kText, &CProject::CSS_EXTERN},
    {"CSS", "GRIDNTH", Kind::kAlwaysSet, &CProject::CSS_GRIDNTH},
    {"CSS", "LINES", Kind::kText, &CProject::CSS_LINES},
    {"CSS", "FSCOLOR", Kind::kText, &CProject::CSS_FSCOLOR},
    {"CSS", "FLCOLOR", Kind::kText, &CProject::CSS_FLCOLOR},
    {"CSS", "LINKCOLOR", Kind::kText, &CProject::CSS_LINKCOLOR},
    {"CSS", "HOVERCOLOR", Kind::kText, &CProject::CSS_HOVERCOLOR},
    {"CSS", "TEXTCOLOR", Kind::kText, &CProject::CSS_TEXTCOLOR},
    {"CSS", "BACKCOLOR", Kind::kText, &CProject::CSS_BACKCOLOR},
    {"CSS", "LINECOLOR", Kind::kText, &CProject::CSS_LINECOLOR},
    {"CSS", "H1COLOR", Kind::kText, &CProject::CSS_H1COLOR},
    {"CSS", "H2COLOR", Kind::kText, &CProject::CSS_H2COLOR},
    {"CSS", "H3COLOR", Kind::kText, &CProject::CSS_H3COLOR},
    {"CSS", "H1SIZE", Kind::kText, &CProject::CSS_H1SIZE},
    {"CSS", "H2SIZE", Kind::kText, &CProject::CSS_H2SIZE},
    {"CSS", "H3SIZE", Kind::kText, &CProject::CSS_H3SIZE},
    {"CSS", "MODERN", Kind::kSwitch, &CProject::CSS_MODERN},
    {"SORT", "FILES", Kind::kText, &CProject::SORT_FILES},
    {"SORT", "FOLDERS", Kind::kText, &CProject::SORT_FOLDERS},
};

// The longest start of valid UTF-8 text that fits in `max_units` UTF-16 units,
// never ending inside a character.
std::string_view CutToUtf16Units(std::string_view utf8, size_t max_units) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t needed = length == 4 ? 2 : 1;  // four-byte characters are surrogate pairs
    if (units + needed > max_units) return utf8.substr(0, i);
    units += needed;
    i += length;
  }
  return utf8;
}

std::string ValueToWrite(const CProject& project, const KeySpec& spec) {
  switch (spec.kind) {
    case Kind::kMode:
      return std::to_string(project.TABLE_MODE);
    case Kind::kIncludes:
      return EncodeTaggedList(project.SOURCE_INCLUDES, "INC");
    case Kind::kExcludes:
      return EncodeTaggedList(project.SOURCE_EXCLUDES, "EXC");
    default:
      return project.*spec.field;
  }
}

// Returns whether the file holds the key at all, even with an empty value.
bool ReadKey(const SettingsFile& file, const KeySpec& spec, CProject& project) {
  const std::optional<std::string> stored = file.Get(spec.section, spec.key);
  const std::string value = Trim(CutToUtf16Units(stored.value_or(""), kMaxValueUnits));
  switch (spec.kind) {
    case Kind::kMode: {
      const int32_t mode = stored ? ParseLeadingInt(value) : -1;
      if (mode != -1) project.TABLE_MODE = mode;
      break;
    }
    case Kind::kIncludes:
      if (!value.empty()) DecodeTaggedList(value, "INC", project.SOURCE_INCLUDES);
      break;
    case Kind::kExcludes:
      if (!value.empty()) DecodeTaggedList(value, "EXC", project.SOURCE_EXCLUDES);
      break;
    case Kind::kAlwaysSet:
      project.*spec.field = value;
      break;
    case Kind::kText:
    case Kind::kSwitch:
      if (!value.empty()) project.*spec.field = value;
      break;
  }
  return stored.has_value();
}

}  // namespace

bool SaveProject(CProject& project) {
  project.Saved = 1;
  SettingsFile file = SettingsFile::Load(project.FilePath, SettingsFile::Encoding::kUtf16Le);
  file.SetNewFileHeader(kHeaderLine);  // only a file that did not exist gets it
  for (const KeySpec& spec : kKeys) {
    const bool unused = spec.kind == Kind::kSwitch && project.*spec.field == "N" &&
                        !file.Get(spec.section, spec.key).has_value();
    if (!unused) file.Set(spec.section, spec.key, ValueToWrite(project, spec));
  }
  return file.Save();
}

bool LoadProject(CProject& project, const CLanguageTable& lang, std::string path,
                 std::string name) {
  ResetProject(project, lang);
  project.FilePath = std::move(path);
  project.FileName = std::move(name);
  const SettingsFile file = SettingsFile::Load(project.FilePath, SettingsFile::Encoding::kUtf16Le);
  // Without a file there is nothing to read, not even the empty values that
  // clear the column widths: a missing file gives the defaults.
  if (!file.WasRead()) return false;
  bool holds_a_key = false;
  for (const KeySpec& spec : kKeys) holds_a_key |= ReadKey(file, spec, project);
  return holds_a_key;
}

}  // namespace tavolin
