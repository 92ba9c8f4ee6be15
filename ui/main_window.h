// The main window: a band of nine picture buttons along the top and the HTML
// view (control 1000) filling the rest. Owns the layout and band painting,
// placement restore and store, the unsaved-changes question and the close
// procedure, the undo history of the settings, and drops: a folder dropped on
// the window becomes the source folder, a project file is opened. The
// toolbar commands live in main_window_commands.cpp.
//
// Keyboard: Tab reaches the nine buttons in their order, then the page;
// Space or Enter presses a button. Shortcuts: Ctrl+N, Ctrl+O, Ctrl+S,
// Ctrl+Shift+S, F5 (run), F1 (help), Ctrl+, (options), Ctrl+Z and Ctrl+Shift+Z
// (undo and redo of setting changes), Ctrl+Q and Escape (close).
//
// Object names, for tests and for code that finds controls:
//   "c1000"                 the HTML view (CExplorer1)
//   "button_source_folder"  1016    "button_run"       1008
//   "button_new"            1001    "button_open"      1002
//   "button_save"           1004    "button_save_as"   1006
//   "button_help"           1015    "button_options"   1011
//   "button_web_site"       1014
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>

#include "ui/logic/window/pixel_rect.h"
#include "ui/logic/files/project_history.h"
#include "ui/ui_fonts.h"

namespace tavolin {

struct CAppSettings;
class CLanguageTable;
class CExplorer1;
class CommandDispatcher;
class CStaticMenu;
class UiServices;

class CMain : public QWidget {
  Q_OBJECT

 public:
  // `settings` is initialised (InitApplication) and holds the project; all three
  // outlive the window.
  CMain(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
        QWidget* parent = nullptr);
  ~CMain() override;

  // Restores the stored placement from config.ini and shows the window,
  // maximised when it was closed maximised.
  void ShowPlaced();
  // A second start asked for the window: restored, raised and activated.
  void BringToFront();
  // A second start named a project file: asked about unsaved changes as Open
  // does, then opened. While a dialog of the window is open the file waits
  // until it has closed (only the last one named is kept).
  void OpenFromSecondStart(const QString& project_path);

  // The unsaved-changes question. True when the caller may go on: nothing was
  // unsaved, the user gave the changes up, or they were saved.
  bool AskSaveChanges(std::string_view caption);
  void RefreshTitle();

  const UiFonts& Fonts() const { return fonts_; }
  CExplorer1* View() const { return view_; }
  // Runs the settings page's command links.
  CommandDispatcher* Commands() const { return commands_; }
  CAppSettings& Settings() const { return settings_; }
  const CLanguageTable& Lang() const { return lang_; }
  UiServices& Services() const { return services_; }

  // Toolbar commands, one per button.
  void OnSourceFolder();
  void OnRun();
  void OnNew();
  void OnOpen();
  void OnSave();
  void OnSaveAs();
  void OnHelp();
  void OnOptions();
  void OnWebSite();

  // Undo and redo of setting changes since the project was opened; nothing
  // when there is no such change.
  void Undo();
  void Redo();
  // After any change of the project's settings: a step of the undo history,
  // the title's unsaved mark by whether the settings differ from the saved
  // ones, and the page values.
  void ProjectChanged();
  // A dropped folder becomes the source folder.
  void UseSourceFolder(const std::string& folder);
  // Opens the project file `path` after the unsaved-changes question; a file
  // that is not a project is refused with a message and changes nothing.
  void OpenProjectPath(const std::string& path);

  // The settings page: rebuilt when the whole project changes, values
  // refreshed when fields change. Built the first time just after the window
  // is first shown, since the web engine starts with it.
  void BuildSettingsPage();
  void ShowProjectValues();

  // A click on one of the page's command links, after the view's navigation
  // callback has returned; the command rules connect to commandLinkClicked.
  void OnCommandLink(const QString& name);
  // A click on an http or https link of the page: the default browser opens it.
  void OnExternalLink(const QUrl& address);

 signals:
  // A command link of the settings page was clicked ("wfile", "helpme1", ...).
  void commandLinkClicked(const QString& name);
  // Emitted once, when the window has been painted for the first time and
  // the settings page has been asked for.
  void firstShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateButtons();
  void ComposeButtonPictures();
  void CreateShortcuts();
  void RunCommand(int control);
  void LayOut();
  void FitFrameToPlacement();
  PixelRect OuterRect() const;
  void PaintBand();
  // Reads `path` into the project, or says why it cannot and keeps the one shown.
  void OpenProjectFile(const std::string& path);
  void OpenPendingProject();
  // The project was replaced as a whole (new, open): a fresh history.
  void ProjectReplaced();

  CAppSettings& settings_;
  const CLanguageTable& lang_;
  UiServices& services_;
  UiFonts fonts_;
  CExplorer1* view_ = nullptr;
  CommandDispatcher* commands_ = nullptr;
  std::array<CStaticMenu*, 9> buttons_{};  // in the order of kButtonControls
  PixelRect placement_;                    // outer rectangle asked for at start
  bool shownOnce_ = false;
  bool firstPageAsked_ = false;
  qreal picturesRatio_ = 0;  // device pixel ratio the button pictures were made for
  QString pendingOpen_;      // a second start's project file, not opened yet
  ProjectHistory history_;
};

}  // namespace tavolin
