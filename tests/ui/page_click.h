// A real mouse click on an element of the settings page, as a person makes it.
#pragma once

#include <QPoint>
#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace tavolin::testing {

// Scrolls the first element `selector` finds into view and clicks its centre.
// False when no element matches or the page gives no answer; the selector may
// hold double quotes but no single quote.
inline bool ClickPageElement(QWebEngineView* view, const QString& selector) {
  QVariant centre;
  bool done = false;
  view->page()->runJavaScript(
      "(function(){var e=document.querySelector('" + selector +
          "');if(!e)return [];e.scrollIntoView({block:'center'});"
          "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()",
      QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        centre = v;
        done = true;
      });
  if (!QTest::qWaitFor([&] { return done; }, 10000)) return false;
  const QVariantList xy = centre.toList();
  if (xy.size() != 2) return false;
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));
  return true;
}

}  // namespace tavolin::testing
