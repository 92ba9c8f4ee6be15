// Text colours that can be read: a project's colour that is too faint against
// the page's background is made darker (or, on a dark background, lighter)
// just enough, keeping its hue and saturation, so the modern look reaches the
// contrast it promises whatever colours the project chose.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavolin {

// A colour in sRGB, each channel 0..255.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

// "#rgb", "#rrggbb", "rgb(r, g, b)" and the named colours of CSS, without
// regard to case; nothing for any other value (a colour the page cannot be
// judged by).
std::optional<Rgb> ParseCssColour(std::string_view value);

// "#RRGGBB".
std::string CssHex(const Rgb& colour);

// The contrast ratio of two colours, 1 to 21.
double ContrastRatio(const Rgb& a, const Rgb& b);

// `text` unchanged when it reaches `ratio` against every background; else the
// colour of the same hue and saturation nearest to it in lightness that does,
// or black or white, whichever comes closer, where none does.
Rgb ReadableOn(const Rgb& text, const std::vector<Rgb>& backgrounds, double ratio);

}  // namespace tavolin
