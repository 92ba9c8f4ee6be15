/*
 * Paints in logical pixels, with the pixmap's device pixel ratio doing the scaling, and lays the
 * symbol over a gradient that fills the whole picture.
 */
#include "ui/band/button_pictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tavolin {
namespace {

constexpr int kSymbolSize = 48;

QImage LoadSymbol(const QString& symbol, qreal device_pixel_ratio) {
  // A ratio of 1.5 takes the "@2x" form too; where there is none, the plain picture serves.
  if (device_pixel_ratio > 1.0) {
    QImage sharp(":/pictures/" + symbol + "@2x.png");
    if (!sharp.isNull()) return sharp;
  }
  return QImage(":/pictures/" + symbol + ".png");
}

}  // namespace

QPixmap ComposeButtonPicture(const QString& symbol, const Gradient& background,
                             qreal device_pixel_ratio) {
  const qreal ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
  QPixmap picture(QSize(kButtonPictureWidth, kButtonPictureHeight) * ratio);
  picture.setDevicePixelRatio(ratio);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, kButtonPictureHeight);
  gradient.setColorAt(0, background.top);
  gradient.setColorAt(1, background.bottom);
  painter.fillRect(QRect(0, 0, kButtonPictureWidth, kButtonPictureHeight), gradient);

  const QImage image = LoadSymbol(symbol, ratio);
  // Without a symbol the picture is the bare gradient.
  if (!image.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int symbol_area = kButtonPictureHeight * 65 / 100;
    // 80 * 65 / 100 gives an area 52 high, so the symbol stands at x = 26, y = 4 and ends exactly
    // at 52.
    const QRect target((kButtonPictureWidth - kSymbolSize) / 2, (symbol_area - kSymbolSize) / 2 + 2,
                       kSymbolSize, kSymbolSize);
    painter.drawImage(target, image);
  }
  return picture;
}

}  // namespace tavolin
