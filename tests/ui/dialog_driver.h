// Answers a modal dialog the way a person would: waits (without blocking the
// event loop) until a visible top-level dialog with the given object name
// appears, then runs `act` on it. A dialog that never appears, or one that
// `act` leaves open, is rejected after a few seconds so no test waits forever.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

namespace tavolin::testing {

// The entry field of the text prompt and of the list editor.
inline QLineEdit* EntryOf(QDialog* dialog) { return dialog->findChild<QLineEdit*>("c1005"); }

// Replaces the entry field's text by typing, then presses Enter.
inline void TypeAndEnter(QDialog* dialog, const QString& text) {
  EntryOf(dialog)->clear();
  QTest::keyClicks(EntryOf(dialog), text);
  QTest::keyClick(EntryOf(dialog), Qt::Key_Return);
}

inline QDialog* FindShownDialog(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog != nullptr && dialog->isVisible() && dialog->objectName() == name) return dialog;
  }
  return nullptr;
}

// Set when a dialog had to be rejected by the safety net.
inline bool& DialogTimedOut() {
  static bool timed_out = false;
  return timed_out;
}

// Whether the safety net had to act since the last call.
inline bool TakeDialogTimedOut() { return std::exchange(DialogTimedOut(), false); }

inline void WhenShown(const QString& name, std::function<void(QDialog*)> act, int limit_ms = 5000) {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [name, act = std::move(act), clock, poll, limit_ms]() {
    if (QDialog* dialog = FindShownDialog(name)) {
      QPointer<QDialog> guard(dialog);
      act(dialog);
      // A dialog the action did not close is closed after the limit.
      QTimer::singleShot(limit_ms, [guard]() {
        if (guard && guard->isVisible()) {
          DialogTimedOut() = true;
          guard->reject();
        }
      });
      *poll = nullptr;
      return;
    }
    if (clock->elapsed() > limit_ms) {
      DialogTimedOut() = true;
      if (QWidget* modal = QApplication::activeModalWidget())
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      *poll = nullptr;
      return;
    }
    QTimer::singleShot(10, [poll]() {
      if (*poll) (*poll)();
    });
  };
  QTimer::singleShot(0, [poll]() { (*poll)(); });
}

}  // namespace tavolin::testing
