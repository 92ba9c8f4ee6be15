/*
 * Checks a project's fields before a run and builds the texts and settings the run takes from the
 * language table. PrepareRun goes through two tables of fields: a bad value in the first blocks
 * the run, one in the second only adds a warning. The project itself is changed only when nothing
 * blocks the run. The remaining functions read language entries and replace an unusable one with a
 * default text.
 */
#include "listing/run_preparation.h"

#include <utility>

#include "base/language_table.h"
#include "project/field_rules.h"
#include "project/project.h"

namespace tavolin {
namespace {

// The name appears in messages and also selects the rule a value is checked by; the member pointer
// lets one loop read each field from the project.
struct NamedField {
  const char* name;
  std::string CProject::*field;
};

constexpr NamedField kRequired[] = {{"SOURCE.FOLDER", &CProject::SOURCE_FOLDER},
                                    {"OUTPUT.FOLDER", &CProject::OUTPUT_FOLDER},
                                    {"OUTPUT.TITLE", &CProject::OUTPUT_TITLE},
                                    {"OUTPUT.EXT", &CProject::OUTPUT_EXT}};

// Values the page writer guards itself: they never stop a run.
constexpr NamedField kGuarded[] = {
    {"CSS.FONTSIZE", &CProject::CSS_FONTSIZE},     {"CSS.FONTFAM", &CProject::CSS_FONTFAM},
    {"CSS.GRIDNTH", &CProject::CSS_GRIDNTH},       {"CSS.FSCOLOR", &CProject::CSS_FSCOLOR},
    {"CSS.FLCOLOR", &CProject::CSS_FLCOLOR},       {"CSS.LINKCOLOR", &CProject::CSS_LINKCOLOR},
    {"CSS.HOVERCOLOR", &CProject::CSS_HOVERCOLOR}, {"CSS.BACKCOLOR", &CProject::CSS_BACKCOLOR},
    {"CSS.TEXTCOLOR", &CProject::CSS_TEXTCOLOR},   {"CSS.LINECOLOR", &CProject::CSS_LINECOLOR},
    {"CSS.H1COLOR", &CProject::CSS_H1COLOR},       {"CSS.H2COLOR", &CProject::CSS_H2COLOR},
    {"CSS.H3COLOR", &CProject::CSS_H3COLOR},       {"CSS.H1SIZE", &CProject::CSS_H1SIZE},
    {"CSS.H2SIZE", &CProject::CSS_H2SIZE},         {"CSS.H3SIZE", &CProject::CSS_H3SIZE},
    {"TABLE.WIDTH", &CProject::TABLE_WIDTH},       {"TABLE.WSIZE", &CProject::TABLE_WSIZE},
    {"TABLE.WFILE", &CProject::TABLE_WFILE},       {"TABLE.WDATE", &CProject::TABLE_WDATE},
    {"TABLE.WCUSTOM", &CProject::TABLE_WCUSTOM},   {"LINK.PREFIX", &CProject::LINK_PREFIX},
    {"LINK.HOMEURL", &CProject::LINK_HOMEURL}};

void AppendName(std::string& names, const char* name) {
  if (!names.empty()) names += ", ";
  names += name;
}

// Ends a warning with the effect on the pages. The default covers every guarded field except the
// two link addresses.
std::string WhatTheWriterDoes(FieldKind kind) {
  switch (kind) {
    case FieldKind::kAddressPrefix:
      return "; the links use ./ instead";
    case FieldKind::kHomeAddress:
      return "; the home link gets no address";
    default:
      return "; it is left out of the style sheet";
  }
}

// "/srv/out" becomes "/srv/out/", while "/" stays as it is. An empty path stays empty, since a
// slash would turn it into the root folder.
void EndWithSlash(std::string& folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
}

}  // namespace

RunPreparation PrepareRun(CProject& project) {
  RunPreparation preparation;
  for (const NamedField& required : kRequired) {
    const std::string& value = project.*required.field;
    // An empty field is reported by name alone: it skips the value check and adds no line to
    // Problems.
    if (value.empty()) {
      AppendName(preparation.EmptyFields, required.name);
      continue;
    }
    const FieldVerdict verdict = CheckFieldValue(required.name, value);
    if (verdict.acceptable()) continue;
    AppendName(preparation.RefusedFields, required.name);
    preparation.Problems.push_back(DescribeProblem(required.name, verdict));
  }
  for (const NamedField& guarded : kGuarded) {
    const FieldKind kind = KindOfField(guarded.name);
    const FieldVerdict verdict = CheckValue(kind, project.*guarded.field);
    if (verdict.acceptable()) continue;
    preparation.Warnings.push_back(DescribeProblem(guarded.name, verdict) +
                                   WhatTheWriterDoes(kind));
  }
  // Warnings do not count here. A project that is not ready keeps its folders exactly as entered.
  if (preparation.Ready()) {
    EndWithSlash(project.SOURCE_FOLDER);
    EndWithSlash(project.OUTPUT_FOLDER);
  }
  return preparation;
}

std::string ProductAddress(const CLanguageTable& lang) {
  const std::string& text = lang.Text(30);
  return IsAllowedAddress(text) ? text : std::string(kInvalidAddressText);
}

FileErrorTexts MakeFileErrorTexts(const CLanguageTable& lang) {
  FileErrorTexts texts;
  for (const auto& [entry, text] :
       {std::pair{700, &texts.Caption}, std::pair{701, &texts.CannotOpen},
        std::pair{702, &texts.CannotWrite}}) {
    // An empty entry leaves the English default from FileErrorTexts in place.
    if (!lang.Text(entry).empty()) *text = lang.Text(entry);
  }
  return texts;
}

RunEnvironment MakeRunEnvironment(int languageId, const CLanguageTable& lang) {
  // KeepDateOfUnchangedPages is not set here and so stays false.
  return RunEnvironment{languageId, ProductAddress(lang)};
}

}  // namespace tavolin
