/*
 * Picks every font by asking the font database whether a Segoe UI face is installed, with the
 * desktop's general family as the fallback. The window fonts are sized in points, the caption font
 * in pixels derived from the button's height.
 */
#include "ui/ui_fonts.h"

#include <QFontDatabase>

namespace tavolin {
namespace {

QString DesktopFamily() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

QFont MakeFont(const QString& family, int point_size, QFont::Weight weight = QFont::Normal) {
  QFont font(family, point_size, weight);
  return font;
}

}  // namespace

bool IsFontInstalled(const QString& face) { return QFontDatabase::hasFamily(face); }

UiFonts CreateUiFonts() {
  UiFonts fonts;
  // The fallback family has to ask for the light weight; the Segoe face is already light by
  // itself.
  fonts.TitleFont = IsFontInstalled("Segoe UI Light") ? MakeFont("Segoe UI Light", 20)
                                                      : MakeFont(DesktopFamily(), 20, QFont::Light);
  const QString text_face = IsFontInstalled("Segoe UI") ? QString("Segoe UI") : DesktopFamily();
  fonts.TextFont = MakeFont(text_face, 11);
  fonts.SmallFont = MakeFont(text_face, 9);
  return fonts;
}

QFont ButtonCaptionFont(int button_height) {
  const bool segoe = IsFontInstalled("Segoe UI");
  QFont font(segoe ? QString("Segoe UI") : DesktopFamily());
  // Integer division rounds down: a 48 pixel button gives 960 / 100 = 9 with Segoe UI and 720 /
  // 100 = 7 without. The lower bound of 1 matters because setPixelSize does not accept zero.
  font.setPixelSize(std::max(1, button_height * (segoe ? 20 : 15) / 100));
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace tavolin
