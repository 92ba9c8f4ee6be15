#include "ui/band/picture_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/ui_fonts.h"

namespace tavolin {
namespace {

void DrawCaptionInto(QPixmap& picture, const QString& text, const QColor& colour) {
  if (picture.isNull()) return;
  const QSizeF size = picture.deviceIndependentSize();
  const int height = static_cast<int>(size.height());
  const int top = height * 65 / 100;
  const QRect text_rect(0, top, static_cast<int>(size.width()), height - top);
  // A caption wider than the button ("Speichern unter") is drawn smaller, and
  // where even that does not fit, on two lines: never cut.
  QFont font = ButtonCaptionFont(height);
  const int room = text_rect.width() - 6;
  const int smallest = std::max(1, font.pixelSize() * 3 / 4);
  while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(text) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  const bool one_line = QFontMetrics(font).horizontalAdvance(text) <= room;
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(colour);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // No mnemonic handling: drawText shows "&" literally without Qt::TextShowMnemonic.
  painter.drawText(
      text_rect.adjusted(3, 0, -3, 0),
      Qt::AlignHCenter | Qt::AlignVCenter | (one_line ? Qt::TextSingleLine : Qt::TextWordWrap),
      text);
}

// A plain widget shows itself to assistive technology as a pane; the band's
// buttons are buttons, and a screen reader can press them.
class PictureButtonAccessible : public QAccessibleWidget {
 public:
  explicit PictureButtonAccessible(CStaticMenu* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<CStaticMenu*>(widget())->Activate();
  }
};

QAccessibleInterface* PictureButtonAccessibleFactory(const QString&, QObject* object) {
  if (auto* button = qobject_cast<CStaticMenu*>(object)) return new PictureButtonAccessible(button);
  return nullptr;
}

// The focus frame: inside the picture, in the page's link blue, which stands
// out on the grey-blue, green and beige pictures alike.
void DrawFocusFrame(QPainter& painter, const QRect& area) {
  QPen pen(QColor(0x1B, 0x60, 0xA1));
  pen.setWidth(2);
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(2, 2, -3, -3));
}

}  // namespace

CStaticMenu::CStaticMenu(int control, QWidget* parent) : QWidget(parent), control_(control) {
  // Registered once for the process; the factory itself holds no state.
  static const bool accessible_installed =
      (QAccessible::installFactory(PictureButtonAccessibleFactory), true);
  (void)accessible_installed;
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_Hover, false);
}

void CStaticMenu::SetPictures(QPixmap normal, QPixmap hover) {
  normal_ = std::move(normal);
  hoverPicture_ = std::move(hover);
  resize(normal_.deviceIndependentSize().toSize());
  update();
}

void CStaticMenu::DrawCaption(const QString& text, const QColor& normal_colour,
                              const QColor& hover_colour) {
  DrawCaptionInto(normal_, text, normal_colour);
  DrawCaptionInto(hoverPicture_, text, hover_colour);
  SetHover(false);
}

void CStaticMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap& picture = hover_ && !hoverPicture_.isNull() ? hoverPicture_ : normal_;
  // Unscaled, top-left aligned: a button narrower than its picture shows its left part.
  painter.drawPixmap(0, 0, picture);
  if (hasFocus()) DrawFocusFrame(painter, rect());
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
  event->accept();
  Activate();
}

void CStaticMenu::Activate() {
  // The command runs with the normal picture showing.
  SetHover(false);
  repaint();
  emit clicked(control_);
}

void CStaticMenu::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        event->accept();
        Activate();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

void CStaticMenu::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void CStaticMenu::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void CStaticMenu::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  update();
}

}  // namespace tavolin
