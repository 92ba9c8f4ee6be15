// The reference for scripts/measure-startup: the least a Qt Widgets program
// does to show a window, measured side by side with tabulet.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Startup reference");
  window.resize(1100, 675);
  window.show();
  return QApplication::exec();
}
