/*
 * Decides whether a typed style value has the right form. MatchesValueType lower-cases the value
 * and hands it to small matchers for lengths, calc(), hex colours, colour names and colour
 * functions; each judges the whole value, so leftovers at the end mean a refusal. The matchers and
 * their tables know lower case only and must not be given raw input, which is why IsCssColour,
 * also callable by itself, does its own lowering. Form is checked, not range: rgb(999, 0, 0)
 * passes.
 */
#include "ui/logic/settings/value_types.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/text.h"

namespace tavolin {
namespace {

// The colour names of CSS Color Module Level 4, with transparent and currentcolor.
constexpr std::string_view kColourNames[] = {
    "aliceblue",
    "antiquewhite",
    "aqua",
    "aquamarine",
    "azure",
    "beige",
    "bisque",
    "black",
    "blanchedalmond",
    "blue",
    "blueviolet",
    "brown",
    "burlywood",
    "cadetblue",
    "chartreuse",
    "chocolate",
    "coral",
    "cornflowerblue",
    "cornsilk",
    "crimson",
    "cyan",
    "darkblue",
    "darkcyan",
    "darkgoldenrod",
    "darkgray",
    "darkgreen",
    "darkgrey",
    "darkkhaki",
    "darkmagenta",
    "darkolivegreen",
    "darkorange",
    "darkorchid",
    "darkred",
    "darksalmon",
    "darkseagreen",
    "darkslateblue",
    "darkslategray",
    "darkslategrey",
    "darkturquoise",
    "darkviolet",
    "deeppink",
    "deepskyblue",
    "dimgray",
    "dimgrey",
    "dodgerblue",
    "firebrick",
    "floralwhite",
    "forestgreen",
    "fuchsia",
    "gainsboro",
    "ghostwhite",
    "gold",
    "goldenrod",
    "gray",
    "green",
    "greenyellow",
    "grey",
    "honeydew",
    "hotpink",
    "indianred",
    "indigo",
    "ivory",
    "khaki",
    "lavender",
    "lavenderblush",
    "lawngreen",
    "lemonchiffon",
    "lightblue",
    "lightcoral",
    "lightcyan",
    "lightgoldenrodyellow",
    "lightgray",
    "lightgreen",
    "lightgrey",
    "lightpink",
    "lightsalmon",
    "lightseagreen",
    "lightskyblue",
    "lightslategray",
    "lightslategrey",
    "lightsteelblue",
    "lightyellow",
    "lime",
    "limegreen",
    "linen",
    "magenta",
    "maroon",
    "mediumaquamarine",
    "mediumblue",
    "mediumorchid",
    "mediumpurple",
    "mediumseagreen",
    "mediumslateblue",
    "mediumspringgreen",
    "mediumturquoise",
    "mediumvioletred",
    "midnightblue",
    "mintcream",
    "mistyrose",
    "moccasin",
    "navajowhite",
    "navy",
    "oldlace",
    "olive",
    "olivedrab",
    "orange",
    "orangered",
    "orchid",
    "palegoldenrod",
    "palegreen",
    "paleturquoise",
    "palevioletred",
    "papayawhip",
    "peachpuff",
    "peru",
    "pink",
    "plum",
    "powderblue",
    "purple",
    "rebeccapurple",
    "red",
    "rosybrown",
    "royalblue",
    "saddlebrown",
    "salmon",
    "sandybrown",
    "seagreen",
    "seashell",
    "sienna",
    "silver",
    "skyblue",
    "slateblue",
    "slategray",
    "slategrey",
    "snow",
    "springgreen",
    "steelblue",
    "tan",
    "teal",
    "thistle",
    "tomato",
    "turquoise",
    "violet",
    "wheat",
    "white",
    "whitesmoke",
    "yellow",
    "yellowgreen",
    "transparent",
    "currentcolor",
};

// Spelt in lower case to match the lowered value, hence "q" for the CSS unit Q.
constexpr std::string_view kLengthUnits[] = {"px", "em", "rem", "ex", "ch", "pt",   "pc",   "cm",
                                             "mm", "in", "q",   "vw", "vh", "vmin", "vmax", "%"};

constexpr std::string_view kFontSizeNames[] = {"xx-small", "x-small", "small",    "medium",
                                               "large",    "x-large", "xx-large", "xxx-large",
                                               "smaller",  "larger"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// Compares the whole value with each name; the table's length is deduced, so a table can grow
// without a change here.
template <size_t N>
bool IsOneOf(std::string_view value, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), value) != std::end(names);
}

// A plain decimal number without sign: 12, 0.5, .5, 12.; returns its length.
size_t NumberLength(std::string_view text) {
  size_t i = 0;
  // Digits are counted apart from the position so that a lone "." gives 0. "12.5em" gives 4, and
  // "1.2.3" gives 3, leaving ".3" for the caller to refuse.
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  return digits == 0 ? 0 : i;
}

// An empty text or a lone "." would pass here too; IsLength has ruled both out through
// NumberLength before it asks.
bool IsZero(std::string_view number) {
  return std::all_of(number.begin(), number.end(), [](char c) { return c == '0' || c == '.'; });
}

// A number with a unit or %, or a bare zero.
bool IsLength(std::string_view value) {
  const size_t number = NumberLength(value);
  if (number == 0) return false;
  // A blank before the unit stays in the unit, so "12 px" is refused, while "25%" splits into "25"
  // and "%".
  const std::string_view unit = value.substr(number);
  // Style sheets want a unit on a length other than zero: "0" and "0.0" pass, "800" does not.
  if (unit.empty()) return IsZero(value);
  return IsOneOf(unit, kLengthUnits);
}

// calc() of lengths, numbers and the four operators; nothing else inside.
bool IsCalc(std::string_view value) {
  if (!value.starts_with("calc(") || !value.ends_with(')')) return false;
  int depth = 0;
  // Starts at the "(" itself, so depth first rises to 1 and has to be back at 0 at the end.
  // "calc(1px))" takes it through 1, 0 and -1 and is refused at the extra bracket.
  for (const char c : value.substr(4)) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    // Quotes, semicolons and angle brackets fall outside this set; the arithmetic itself is not
    // examined.
    const bool allowed = IsDigit(c) || (c >= 'a' && c <= 'z') || c == '%' || c == '.' || c == ' ' ||
                         c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')';
    if (!allowed) return false;
  }
  return depth == 0;
}

bool IsHexColour(std::string_view value) {
  if (!value.starts_with('#')) return false;
  const std::string_view digits = value.substr(1);
  const size_t n = digits.size();
  return (n == 3 || n == 4 || n == 6 || n == 8) && std::all_of(digits.begin(), digits.end(), IsHex);
}

// rgb(), rgba(), hsl(), hsla(): three or four numbers (hue may carry deg,
// others %), separated by commas or blanks, the alpha by "/" or a comma.
bool IsColourFunction(std::string_view value) {
  size_t open = value.find('(');
  if (open == std::string_view::npos || !value.ends_with(')')) return false;
  const std::string_view name = value.substr(0, open);
  // The name must touch the bracket: "rgb (1,2,3)" yields "rgb " with a blank and is refused.
  if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla") return false;
  // Leaves out both brackets: in "rgb(1,2,3)" open is 3 and the size is 10, so five characters
  // from 4 remain, "1,2,3".
  std::string_view inside = value.substr(open + 1, value.size() - open - 2);
  int numbers = 0;
  size_t i = 0;
  while (i < inside.size()) {
    const char c = inside[i];
    if (c == ' ' || c == ',' || c == '/') {
      ++i;
      continue;
    }
    size_t length = NumberLength(inside.substr(i));
    // Signs and words are refused here, and a length above 0 makes sure that i moves on in each
    // round.
    if (length == 0) return false;
    i += length;
    if (i < inside.size() && inside[i] == '%') {
      ++i;
    } else if (inside.substr(i).starts_with("deg")) {
      i += 3;
    }
    ++numbers;
    // Without this test "1.2.3" would count as the two numbers 1.2 and .3.
    if (i < inside.size() && inside[i] != ' ' && inside[i] != ',' && inside[i] != '/') return false;
  }
  return numbers == 3 || numbers == 4;
}

}  // namespace

bool IsCssColour(std::string_view value) {
  const std::string lower = AsciiLower(value);
  return IsHexColour(lower) || IsOneOf(std::string_view(lower), kColourNames) ||
         IsColourFunction(lower);
}

// Rests wholly on IsCssColour: whoever widens the colour syntax there must keep those characters
// out, or give swatches a check of their own.
bool IsSwatchColour(std::string_view value) {
  // The colour rules above admit no quote, semicolon or angle bracket.
  return IsCssColour(value);
}

bool MatchesValueType(ValueType type, std::string_view value) {
  const std::string lower = AsciiLower(value);
  // An empty value passes as kAny alone. There is no default case, so compilers can warn when a
  // new ValueType is not handled.
  switch (type) {
    case ValueType::kAny:
      return true;
    case ValueType::kLengthOrAuto:
      return lower == "auto" || IsLength(lower) || IsCalc(lower);
    case ValueType::kColour:
      return IsCssColour(lower);
    case ValueType::kFontSize:
      return IsLength(lower) || IsCalc(lower) || IsOneOf(std::string_view(lower), kFontSizeNames);
  }
  return false;
}

}  // namespace tavolin
