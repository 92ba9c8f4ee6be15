/*
 * Reads the modern switch and filters style values through the field rules.
 */
#include "project/look_values.h"

#include "project/field_rules.h"
#include "project/project.h"

namespace tavolin {

bool ModernLookOn(const CProject& project) { return project.CSS_MODERN == "Y"; }

// The view points into `value`, which must outlive it.
std::string_view StyleValue(const std::string& value) {
  return CheckValue(FieldKind::kStyleValue, value).acceptable() ? std::string_view(value)
                                                                : std::string_view();
}

}  // namespace tavolin
