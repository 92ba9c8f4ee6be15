// The three shared fonts of the window and its dialogs, and the font of the
// captions drawn into the command buttons.
#pragma once

#include <QFont>
#include <QString>

namespace tavolin {

struct UiFonts {
  QFont TitleFont;  // 20 pt
  QFont TextFont;   // 11 pt
  QFont SmallFont;  // 9 pt
};

bool IsFontInstalled(const QString& face);

// "Segoe UI Light" / "Segoe UI" where installed; otherwise the desktop's own
// font family (a named substitute such as "Calibri" is rarely installed on
// Linux and would silently become an arbitrary face).
UiFonts CreateUiFonts();

// A button caption: "Segoe UI" with a cell height of 20 % of the button, else
// the desktop family at 15 %.
QFont ButtonCaptionFont(int button_height);

}  // namespace tavolin
