// The pictures of the command buttons, composed at start: a vertical
// gradient with a symbol in its upper 65 %. The caption is drawn in later by
// the button itself.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace tavolin {

inline constexpr int kButtonPictureWidth = 100;
inline constexpr int kButtonPictureHeight = 80;

struct Gradient {
  QColor top;
  QColor bottom;
};

inline const Gradient kBandGradient{QColor(0xDC, 0xE2, 0xE8), QColor(0xCB, 0xD3, 0xDD)};
inline const Gradient kRunGradient{QColor(0xD5, 0xED, 0xD8), QColor(0xC3, 0xE5, 0xC7)};
inline const Gradient kHoverGradient{QColor(0xEE, 0xE4, 0xD6), QColor(0xE5, 0xD7, 0xC3)};

// `symbol` names a picture built into the program (":/pictures/<symbol>.png",
// with an "@2x" form for screens of twice the density). The pixmap has the
// given device pixel ratio, so it stays sharp on a HiDPI screen.
QPixmap ComposeButtonPicture(const QString& symbol, const Gradient& background,
                             qreal device_pixel_ratio);

}  // namespace tavolin
