// The HTML view of the main window (control 1000): a web view that takes no
// dropped files and shows no context menu.
#pragma once

#include <QWebEngineView>
#include <string>

namespace tavolin {

class CExplorer1 : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CExplorer1(QWidget* parent = nullptr);

  // Shows res/keloload.html below the program folder.
  void ShowLoadingPage(const std::string& program_folder);
};

}  // namespace tavolin
