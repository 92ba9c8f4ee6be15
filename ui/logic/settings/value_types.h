// What the typed value of a style setting must look like, checked before it
// is stored: a prompt that refuses a value says what it expects.
#pragma once

#include <string_view>

namespace tavolin {

enum class ValueType {
  kAny,           // texts, font lists, addresses: no syntax of their own
  kLengthOrAuto,  // table and column widths: 800px, 25%, 12em, 0, auto
  kColour,        // #rgb, #rrggbb (also with alpha), a colour name, rgb(), hsl()
  kFontSize,      // a length or percentage, or a size name such as small
};

// Whether `value` (already trimmed) is of the type. Letter case is ignored,
// as style sheets ignore it. calc() is taken where lengths are.
bool MatchesValueType(ValueType type, std::string_view value);

// Colour values by themselves.
bool IsCssColour(std::string_view value);
// A colour the settings page may paint as a swatch: a colour by the rules
// above, and nothing that could leave a style attribute.
bool IsSwatchColour(std::string_view value);

}  // namespace tavolin
