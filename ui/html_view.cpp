#include "ui/html_view.h"

#include <QUrl>

#include "ui/qt_text.h"

namespace tavolin {

CExplorer1::CExplorer1(QWidget* parent) : QWebEngineView(parent) {
  // A file dropped on the view would navigate it away from the page.
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void CExplorer1::ShowLoadingPage(const std::string& program_folder) {
  load(QUrl::fromLocalFile(ToQt(program_folder + "res/keloload.html")));
}

}  // namespace tavolin
