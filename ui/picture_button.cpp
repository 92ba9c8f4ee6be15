#include "ui/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ui_fonts.h"

namespace tavolin {
namespace {

void DrawCaptionInto(QPixmap& picture, const QString& text, const QColor& colour) {
  if (picture.isNull()) return;
  const QSizeF size = picture.deviceIndependentSize();
  const int height = static_cast<int>(size.height());
  const int top = height * 65 / 100;
  QPainter painter(&picture);
  painter.setFont(ButtonCaptionFont(height));
  painter.setPen(colour);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect text_rect(0, top, static_cast<int>(size.width()), height - top);
  // No mnemonic handling: drawText shows "&" literally without Qt::TextShowMnemonic.
  painter.drawText(text_rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace

CStaticMenu::CStaticMenu(int control, QWidget* parent) : QWidget(parent), control_(control) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_Hover, false);
}

void CStaticMenu::SetPictures(QPixmap normal, QPixmap hover) {
  normal_ = std::move(normal);
  hover_picture_ = std::move(hover);
  resize(normal_.deviceIndependentSize().toSize());
  update();
}

void CStaticMenu::DrawCaption(const QString& text, const QColor& normal_colour,
                              const QColor& hover_colour) {
  DrawCaptionInto(normal_, text, normal_colour);
  DrawCaptionInto(hover_picture_, text, hover_colour);
  SetHover(false);
}

void CStaticMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& picture = hover_ && !hover_picture_.isNull() ? hover_picture_ : normal_;
  // Unscaled, top-left aligned: a button narrower than its picture shows its left part.
  painter.drawPixmap(0, 0, picture);
}

void CStaticMenu::enterEvent(QEnterEvent*) { SetHover(true); }

void CStaticMenu::leaveEvent(QEvent*) { SetHover(false); }

// A modal dialog opened by a command hides nothing but takes the pointer; the
// button must not stay lit behind it.
void CStaticMenu::hideEvent(QHideEvent*) { SetHover(false); }

void CStaticMenu::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The command runs with the normal picture showing.
  SetHover(false);
  repaint();
  event->accept();
  emit clicked(control_);
}

void CStaticMenu::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  update();
}

}  // namespace tavolin
