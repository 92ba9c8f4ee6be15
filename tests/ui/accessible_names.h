// What assistive technology sees of a dialog: every control it can work
// with, read through QAccessible as a screen reader reads it.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace tavolin::testing {

inline QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The object names of the fields, lists, boxes and buttons of `dialog`
// that a screen reader would announce without a name.
inline QStringList UnnamedControls(QWidget* dialog) {
  QStringList unnamed;
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QAbstractItemView*>(widget) ||
                         qobject_cast<QAbstractButton*>(widget);
    if (!control || !widget->isVisibleTo(dialog) || widget->objectName().startsWith("qt_")) {
      continue;
    }
    if (AccessibleName(widget).trimmed().isEmpty()) unnamed << widget->objectName();
  }
  return unnamed;
}

}  // namespace tavolin::testing
