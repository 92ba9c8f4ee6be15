/*
 * Reads a CSS colour value into channels and, where text is too faint, moves its lightness until
 * it reaches a contrast ratio against the given backgrounds. A parsed colour goes to the contrast
 * test, which weighs linear luminances; if it fails, the colour is turned into hue, saturation and
 * lightness, and a search varies the lightness alone. Candidates are turned back into whole
 * channels before they are measured, so the ratio tested is that of the colour returned. The
 * functions share no state beyond the constant name table.
 */
#include "listing/look/readable_colours.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/text.h"

namespace tavolin {
namespace {

// One row of the table below. Names must be in lower case, because the lookup compares them
// exactly with a lowered value.
struct NamedColour {
  std::string_view name;
  // Packed as 0xRRGGBB with nothing above bit 23; the unpacking takes red by a shift without a
  // mask.
  uint32_t rgb;
};

// The named colours of CSS.
// clang-format off
constexpr std::array<NamedColour, 148> kNamedColours{{
    {"aliceblue", 0xF0F8FF},      {"antiquewhite", 0xFAEBD7},   {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},     {"azure", 0xF0FFFF},          {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},         {"black", 0x000000},          {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},           {"blueviolet", 0x8A2BE2},     {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},      {"cadetblue", 0x5F9EA0},      {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},      {"coral", 0xFF7F50},          {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},       {"crimson", 0xDC143C},        {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},       {"darkcyan", 0x008B8B},       {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},       {"darkgreen", 0x006400},      {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},      {"darkmagenta", 0x8B008B},    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},     {"darkorchid", 0x9932CC},     {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},     {"darkseagreen", 0x8FBC8F},   {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},  {"darkslategrey", 0x2F4F4F},  {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},     {"deeppink", 0xFF1493},       {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},        {"dimgrey", 0x696969},        {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},      {"floralwhite", 0xFFFAF0},    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},        {"gainsboro", 0xDCDCDC},      {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},           {"goldenrod", 0xDAA520},      {"gray", 0x808080},
    {"green", 0x008000},          {"greenyellow", 0xADFF2F},    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},       {"hotpink", 0xFF69B4},        {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},         {"ivory", 0xFFFFF0},          {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},       {"lavenderblush", 0xFFF0F5},  {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},   {"lightblue", 0xADD8E6},      {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},      {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},      {"lightgreen", 0x90EE90},     {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},      {"lightsalmon", 0xFFA07A},    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},   {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},      {"linen", 0xFAF0E6},          {"magenta", 0xFF00FF},
    {"maroon", 0x800000},         {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},     {"mediumorchid", 0xBA55D3},   {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371}, {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},   {"mintcream", 0xF5FFFA},      {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},       {"navajowhite", 0xFFDEAD},    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},        {"olive", 0x808000},          {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},         {"orangered", 0xFF4500},      {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},  {"palegreen", 0x98FB98},      {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},  {"papayawhip", 0xFFEFD5},     {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},           {"pink", 0xFFC0CB},           {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},     {"purple", 0x800080},         {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},            {"rosybrown", 0xBC8F8F},      {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},    {"salmon", 0xFA8072},         {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},       {"seashell", 0xFFF5EE},       {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},         {"skyblue", 0x87CEEB},        {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},      {"slategrey", 0x708090},      {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},    {"steelblue", 0x4682B4},      {"tan", 0xD2B48C},
    {"teal", 0x008080},           {"thistle", 0xD8BFD8},        {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},      {"violet", 0xEE82EE},         {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},          {"whitesmoke", 0xF5F5F5},     {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
}};
// clang-format on

Rgb FromPacked(uint32_t packed) {
  return {static_cast<int>(packed >> 16), static_cast<int>((packed >> 8) & 0xFF),
          static_cast<int>(packed & 0xFF)};
}

std::optional<Rgb> ParseHex(std::string_view digits) {
  // Checking the length first also keeps the number within 24 bits, so it cannot overflow. Four or
  // eight digits, the forms with alpha, are refused here.
  if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The conversion stops at the first character that is no hex digit and still reports success, so
  // "12g" is caught only by comparing the end.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (digits.size() == 6) return FromPacked(value);
  // A short digit stands for itself doubled: 0xF * 17 is 255 and 0x8 * 17 is 136, so "f80" gives
  // 255, 136, 0.
  const auto twice = [](uint32_t nibble) { return static_cast<int>(nibble * 17); };
  return Rgb{twice(value >> 8), twice((value >> 4) & 0xF), twice(value & 0xF)};
}

// "rgb(r, g, b)" with whole numbers 0..255; nothing for percentages or alpha.
std::optional<Rgb> ParseRgbFunction(std::string_view inner) {
  std::array<int, 3> channels{};
  for (size_t i = 0; i < 3; ++i) {
    // The number conversion does not skip leading blanks, so they must go first; the trim after
    // the number lets a blank stand before the comma.
    inner = TrimView(inner);
    int value = 0;
    const auto [end, error] = std::from_chars(inner.data(), inner.data() + inner.size(), value);
    // A channel out of range makes the whole value unreadable rather than being clamped: 300 is
    // refused.
    if (error != std::errc() || value < 0 || value > 255) return std::nullopt;
    channels[i] = value;
    inner.remove_prefix(static_cast<size_t>(end - inner.data()));
    inner = TrimView(inner);
    if (i < 2) {
      // A percentage fails here, as "%" is left where the comma should be; after the third number,
      // leftovers such as a fourth channel fail the check for an empty rest.
      if (!inner.starts_with(',')) return std::nullopt;
      inner.remove_prefix(1);
    }
  }
  if (!inner.empty()) return std::nullopt;
  return Rgb{channels[0], channels[1], channels[2]};
}

// Undoes the sRGB curve, since luminance adds up only in linear light: channel 128 is about 0.216,
// not one half.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

// Hue in degrees from 0 up to 360, saturation and lightness from 0 to 1.
struct Hsl {
  double h;
  double s;
  double l;
};

Hsl ToHsl(const Rgb& c) {
  const double r = c.r / 255.0;
  const double g = c.g / 255.0;
  const double b = c.b / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  const double l = (high + low) / 2;
  const double d = high - low;
  // A grey has no hue. Black and white leave here too, which keeps the divisor of the next line
  // from being zero.
  if (d == 0) return {0, 0, l};
  const double s = d / (1 - std::abs(2 * l - 1));
  double h = 0;
  if (high == r) {
    // Adding 6 before the remainder keeps the hue from going negative: 255, 0, 128 gives -0.502,
    // then 5.498, about 330 degrees.
    h = std::fmod((g - b) / d + 6, 6);
  } else if (high == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h * 60, s, l};
}

Rgb FromHsl(const Hsl& hsl) {
  // The spread between the largest and smallest channel; `x` is the middle channel above the
  // smallest, and `m` the smallest, added to all three at the end.
  const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  const double x = c * (1 - std::abs(std::fmod(hsl.h / 60, 2) - 1));
  const double m = hsl.l - c / 2;
  double r = 0;
  double g = 0;
  double b = 0;
  switch (static_cast<int>(hsl.h / 60) % 6) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  const auto channel = [m](double v) {
    // Rounds to the nearest whole channel; the clamp catches a floating-point result slightly
    // outside the range.
    return std::clamp(static_cast<int>(std::lround((v + m) * 255)), 0, 255);
  };
  return {channel(r), channel(g), channel(b)};
}

// True for an empty list, so without backgrounds a text colour is left unchanged.
bool ReachesOnAll(const Rgb& text, const std::vector<Rgb>& backgrounds, double ratio) {
  return std::all_of(backgrounds.begin(), backgrounds.end(),
                     [&](const Rgb& back) { return ContrastRatio(text, back) >= ratio; });
}

double WorstRatio(const Rgb& text, const std::vector<Rgb>& backgrounds) {
  // 21 is the highest possible ratio, black on white: 1.05 / 0.05.
  double worst = 21;
  for (const Rgb& back : backgrounds) worst = std::min(worst, ContrastRatio(text, back));
  return worst;
}

}  // namespace

std::optional<Rgb> ParseCssColour(std::string_view value) {
  const std::string lower = AsciiLower(TrimView(value));
  const std::string_view text = lower;
  if (text.starts_with('#')) return ParseHex(text.substr(1));
  if (text.starts_with("rgb(") && text.ends_with(')')) {
    // Five characters go: the four of "rgb(" and the closing bracket.
    return ParseRgbFunction(text.substr(4, text.size() - 5));
  }
  for (const NamedColour& named : kNamedColours) {
    if (named.name == text) return FromPacked(named.rgb);
  }
  return std::nullopt;
}

std::string CssHex(const Rgb& colour) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "#";
  // Channels must lie in 0..255, or the index runs past the sixteen digits. 200 is 0xC8 and gives
  // "C8".
  for (const int channel : {colour.r, colour.g, colour.b}) {
    out += kHex[static_cast<size_t>(channel) >> 4];
    out += kHex[static_cast<size_t>(channel) & 0xF];
  }
  return out;
}

double ContrastRatio(const Rgb& a, const Rgb& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Larger over smaller makes the order of the arguments irrelevant, and 0.05 keeps the divisor
  // above zero. #808080 on white: 1.05 / 0.266, about 3.95.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Along the lightness from the colour towards black (or white) the contrast
// against a background on the other side only grows, so the lightest (or
// darkest) step that reaches the ratio is found by halving.
Rgb ReadableOn(const Rgb& text, const std::vector<Rgb>& backgrounds, double ratio) {
  if (ReachesOnAll(text, backgrounds, ratio)) return text;
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  // The direction follows the worst background, with ties going to black. On #808080 black reaches
  // about 5.3 and white 3.95, so the text gets darker.
  const bool darker = WorstRatio(black, backgrounds) >= WorstRatio(white, backgrounds);
  const Rgb end = darker ? black : white;
  // If the better end fails, the other fails as well, so there is nothing to search for.
  if (!ReachesOnAll(end, backgrounds, ratio)) return end;
  const Hsl start = ToHsl(text);
  // `near` fails, `far` reaches: both lightness values.
  double near = start.l;
  double far = darker ? 0.0 : 1.0;
  // After 24 halvings the gap is below a ten-millionth, far finer than one channel step. #808080
  // on white at 4.5 ends at #767676, as #777777 reaches only about 4.48.
  for (int step = 0; step < 24; ++step) {
    const double middle = (near + far) / 2;
    if (ReachesOnAll(FromHsl({start.h, start.s, middle}), backgrounds, ratio)) {
      far = middle;
    } else {
      near = middle;
    }
  }
  // Take `far`, not the middle: it moves only to a lightness that has passed the test.
  const Rgb found = FromHsl({start.h, start.s, far});
  return ReachesOnAll(found, backgrounds, ratio) ? found : end;
}

}  // namespace tavolin
