// A command button of the main window's band: a picture, swapped for its
// hover picture while the pointer is over it, a hand cursor, and a click
// reported as soon as the left mouse button goes down. It has no pressed
// look. Keyboard users reach it with Tab (a focus frame shows where they are)
// and press it with Space or Enter; assistive technology sees a button named
// by its caption, described by its tooltip, with a press action.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace tavolin {

class CStaticMenu : public QWidget {
  Q_OBJECT

 public:
  CStaticMenu(int control, QWidget* parent);

  int Control() const { return control_; }
  // What a click does: the command of the button's number is reported.
  void Activate();
  bool IsHovered() const { return hover_; }

  // Takes the two pictures; the button is as large as they are until its
  // parent lays it out.
  void SetPictures(QPixmap normal, QPixmap hover);
  // Draws the caption, on one line and centred, into the lower 35 % of both
  // pictures; "&" is drawn as it is. A second call draws over the first.
  void DrawCaption(const QString& text, const QColor& normal_colour, const QColor& hover_colour);

 signals:
  void clicked(int control);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void SetHover(bool hover);

  int control_;
  bool hover_ = false;
  QPixmap normal_;
  QPixmap hoverPicture_;
};

}  // namespace tavolin
