/*
 * Builds the main window and ties buttons, shortcuts, drops and the close box to its commands,
 * which all work on settings_.Project. The constructor creates the view, the dispatcher and then
 * the band; ShowPlaced chooses the rectangle and shows the window. The first show event queues the
 * correction for the frame, and the first paint queues the settings page. A reported setting
 * change passes through ProjectChanged, which updates history, saved flag, title and page
 * together. Layout and painting both compute positions from the current size, so no geometry has
 * to be kept in step.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/settings_file.h"
#include "ui/band/button_pictures.h"
#include "ui/command_dispatch.h"
#include "ui/web/html_view.h"
#include "ui/logic/window/window_drop.h"
#include "ui/logic/window/window_layout.h"
#include "ui/logic/window/window_placement.h"
#include "ui/band/picture_button.h"
#include "ui/qt_text.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

const QColor kCaptionColour(0x40, 0x40, 0x40);
const QColor kSeparatorColour(0xA8, 0xA8, 0xA8);

// The caption entry serves three times: as the text drawn on the button, as its accessible name
// and as the start of its tool tip. An empty shortcut means the button has no key.
struct ButtonSpec {
  int control;
  const char* object_name;
  const char* symbol;  // picture in res/pictures
  int caption;         // language entry
  QKeySequence shortcut;
};

// In the order of kButtonControls.
const std::array<ButtonSpec, 9>& ButtonSpecs() {
  // CreateButtons stores the buttons by index in this table and LayOut pairs them by index with
  // the places made from kButtonControls, so both lists must change together.
  static const std::array<ButtonSpec, 9> specs = {{
      {1016, "button_source_folder", "source-folder", 19, {}},
      {1008, "button_run", "run", 14, QKeySequence(Qt::Key_F5)},
      {1001, "button_new", "new", 10, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {1002, "button_open", "open", 11, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {1004, "button_save", "save", 12, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {1006, "button_save_as", "save-as", 13, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {1015, "button_help", "help", 18, QKeySequence(Qt::Key_F1)},
      {1011, "button_options", "options", 15, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
      {1014, "button_web_site", "web-site", 16, {}},
  }};
  return specs;
}

QRect ToQRect(const PixelRect& r) {
  return QRect(r.left, r.top, static_cast<int>(r.Width()), static_cast<int>(r.Height()));
}

// The local paths of what is dragged; empty for an item that is no local file.
std::vector<std::string> DraggedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // A remote item keeps an empty entry instead of being skipped, so the list still has one entry
    // for each dragged item.
    paths.push_back(url.isLocalFile() ? FromQt(url.toLocalFile()) : std::string());
  }
  return paths;
}

PixelRect FromQRect(const QRect& r) {
  // QRect::right() would be one too small here, since PixelRect's right edge is exclusive: x 10
  // and width 100 must give 110, where right() gives 109.
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

ScreenGeometry CurrentScreens() {
  ScreenGeometry screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    screens.primary_width = primary->size().width();
    screens.primary_height = primary->size().height();
  }
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.available.push_back(FromQRect(screen->availableGeometry()));
  }
  return screens;
}

}  // namespace

CMain::CMain(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
             QWidget* parent)
    : QWidget(parent), settings_(settings), lang_(lang), services_(services) {
  setObjectName("main_window");
  // Qt no longer clears the background before a paint, so the window's own painting and its
  // children must cover everything. The band and its bottom line take rows 0 to band_height, and
  // the view starts on the next row.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(settings_.MinWindowWidth, settings_.MinWindowHeight);
  setAcceptDrops(true);
  fonts_ = CreateUiFonts();

  view_ = new CExplorer1(this);
  view_->setObjectName("c1000");
  connect(view_, &CExplorer1::commandRequested, this, &CMain::OnCommandLink);
  connect(view_, &CExplorer1::externalLinkRequested, this, &CMain::OnExternalLink);
  commands_ = new CommandDispatcher(settings_, lang_, services_, fonts_, this,
                                    [this]() { ProjectChanged(); });
  // A clicked link travels from the view through OnCommandLink and this signal to the dispatcher,
  // whose callback above reports changed settings to ProjectChanged.
  connect(this, &CMain::commandLinkClicked, commands_, &CommandDispatcher::RunCommandLink);
  CreateButtons();
  CreateShortcuts();
  // The project as it stands now becomes the starting point of undo.
  history_.Reset(settings_.Project);
  RefreshTitle();
  view_->setFocus();
}

CMain::~CMain() = default;

// Needs view_ to exist already: the tab order ends there, and ComposeButtonPictures finishes with
// LayOut, which places the view.
void CMain::CreateButtons() {
  for (size_t i = 0; i < ButtonSpecs().size(); ++i) {
    const ButtonSpec& spec = ButtonSpecs()[i];
    auto* button = new CStaticMenu(spec.control, this);
    button->setObjectName(spec.object_name);
    const QString caption = ToQt(lang_.Text(spec.caption));
    QString tip = caption;
    if (!spec.shortcut.isEmpty()) {
      tip += " (" + spec.shortcut.toString(QKeySequence::NativeText) + ")";
    }
    button->setToolTip(tip);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(tip);
    // Queued, so that the command starts after the button has finished handling its click; several
    // commands open a dialog that runs its own event loop.
    connect(button, &CStaticMenu::clicked, this, &CMain::RunCommand, Qt::QueuedConnection);
    buttons_[i] = button;
  }
  // Tab goes along the band from left to right, then into the page.
  for (size_t i = 1; i < buttons_.size(); ++i) setTabOrder(buttons_[i - 1], buttons_[i]);
  setTabOrder(buttons_.back(), view_);
  ComposeButtonPictures();
}

// At the density of the screen the window is on, so that the pictures stay
// sharp; again whenever the window moves to another screen.
void CMain::ComposeButtonPictures() {
  const qreal ratio = devicePixelRatioF();
  // picturesRatio_ starts at 0, so the first call goes through. Later calls do work only when the
  // density differs, for example on a move from a screen at 1.0 to one at 2.0.
  if (ratio == picturesRatio_) return;
  picturesRatio_ = ratio;
  for (size_t i = 0; i < ButtonSpecs().size(); ++i) {
    const ButtonSpec& spec = ButtonSpecs()[i];
    // Only the normal state of the run button differs from the others; the hover gradient is the
    // same for all nine.
    const Gradient& normal = spec.control == 1008 ? kRunGradient : kBandGradient;
    buttons_[i]->SetPictures(ComposeButtonPicture(spec.symbol, normal, ratio),
                             ComposeButtonPicture(spec.symbol, kHoverGradient, ratio));
    buttons_[i]->DrawCaption(ToQt(lang_.Text(spec.caption)), kCaptionColour, kCaptionColour);
  }
  LayOut();
}

// A shortcut calls its command directly and does not pass through the button, so it works wherever
// the focus is in the window.
void CMain::CreateShortcuts() {
  for (const ButtonSpec& spec : ButtonSpecs()) {
    if (spec.shortcut.isEmpty()) continue;
    auto* shortcut = new QShortcut(spec.shortcut, this);
    const int control = spec.control;
    connect(shortcut, &QShortcut::activated, this, [this, control] { RunCommand(control); });
  }
  // Escape and Ctrl+Q close like the close box; Enter does nothing (no accept
  // command).
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
    auto* close_keys = new QShortcut(keys, this);
    // close() leads to closeEvent, so these keys also ask about unsaved changes and store the
    // placement.
    connect(close_keys, &QShortcut::activated, this, &QWidget::close);
  }
  auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  connect(undo, &QShortcut::activated, this, &CMain::Undo);
  auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
  connect(redo, &QShortcut::activated, this, &CMain::Redo);
}

// Common end of clicks and shortcuts. A control number without a case is ignored, so a new button
// needs an entry here as well as in ButtonSpecs.
void CMain::RunCommand(int control) {
  switch (control) {
    case 1016:
      OnSourceFolder();
      break;
    case 1008:
      OnRun();
      break;
    case 1001:
      OnNew();
      break;
    case 1002:
      OnOpen();
      break;
    case 1004:
      OnSave();
      break;
    case 1006:
      OnSaveAs();
      break;
    case 1015:
      OnHelp();
      break;
    case 1011:
      OnOptions();
      break;
    case 1014:
      OnWebSite();
      break;
    default:
      break;
  }
}

void CMain::ProjectChanged() {
  history_.Record(settings_.Project);
  // The flag is worked out from the history instead of being set to 0, so changing a value back to
  // what was saved removes the unsaved mark again.
  settings_.Project.Saved = history_.SavedFlagOf(settings_.Project);
  RefreshTitle();
  ShowProjectValues();
}

// Call it after settings_.Project holds the new project, because that state becomes the base of
// the new history.
void CMain::ProjectReplaced() { history_.Reset(settings_.Project); }

void CMain::Undo() {
  // Busy is tested first, so the project is not changed under a command that is still running.
  // When there is no step to take, title and page stay untouched.
  if (commands_->Busy() || !history_.Undo(settings_.Project)) return;
  RefreshTitle();
  ShowProjectValues();
}

void CMain::Redo() {
  if (commands_->Busy() || !history_.Redo(settings_.Project)) return;
  RefreshTitle();
  ShowProjectValues();
}

// Without acceptance here Qt sends the window no move or drop events for this drag.
void CMain::dragEnterEvent(QDragEnterEvent* event) {
  if (ClassifyDrop(DraggedPaths(event->mimeData())).kind != WindowDrop::Kind::kNone) {
    event->acceptProposedAction();
  }
}

void CMain::dragMoveEvent(QDragMoveEvent* event) {
  if (ClassifyDrop(DraggedPaths(event->mimeData())).kind != WindowDrop::Kind::kNone) {
    event->acceptProposedAction();
  }
}

void CMain::dropEvent(QDropEvent* event) {
  // The mime data is valid only during the event, so the paths are sorted out now and the queued
  // call gets its own copy of the result.
  const WindowDrop drop = ClassifyDrop(DraggedPaths(event->mimeData()));
  if (drop.kind == WindowDrop::Kind::kNone || commands_->Busy()) return;
  event->acceptProposedAction();
  // The dragging program waits for the drop to end: the question and the
  // page come after it.
  QMetaObject::invokeMethod(
      this,
      [this, drop] {
        if (drop.kind == WindowDrop::Kind::kSourceFolder) {
          UseSourceFolder(drop.path);
        } else {
          OpenProjectPath(drop.path);
        }
      },
      Qt::QueuedConnection);
}

void CMain::RefreshTitle() { setWindowTitle(ToQt(UpdateWindowTitle(settings_, lang_))); }

// The caption names the command that asks: entry 10 for new, 11 for open, 17 for closing.
bool CMain::AskSaveChanges(std::string_view caption) {
  if (settings_.Project.Saved == 1) return true;
  switch (services_.AskYesNoCancel(caption, lang_.Text(211))) {
    case Answer::kNo:
      return true;
    case Answer::kCancel:
      return false;
    case Answer::kYes:
      // A save that was cancelled or failed must not let the caller discard
      // the changes the user just asked to keep.
      OnSave();
      return settings_.Project.Saved == 1;
  }
  // Reached only by a value outside the three answers; it counts as cancel.
  return false;
}

void CMain::ShowPlaced() {
  // Without a config path the empty file yields 0, 0, 0, 0, as on a first start, and the default
  // rectangle is used.
  const SettingsFile config =
      settings_.ConfigPath.empty()
          ? SettingsFile()
          : SettingsFile::Load(settings_.ConfigPath, SettingsFile::Encoding::kUtf8);
  const PixelRect stored = ReadStoredPlacement(config, "WINDOW");
  // The settings keep the numbers as read, even when ChooseWindowPlacement rejects them; the
  // rectangle really used is in placement_.
  settings_.WindowLeft = stored.left;
  settings_.WindowTop = stored.top;
  settings_.WindowRight = stored.right;
  settings_.WindowBottom = stored.bottom;
  const WindowPlacement placement = ChooseWindowPlacement(
      stored, CurrentScreens(), settings_.MinWindowWidth, settings_.MinWindowHeight);
  placement_ = placement.rect;
  // The frame is not known before the window is mapped: the client area
  // takes the whole rectangle first and gives the frame its share once shown.
  move(placement_.left, placement_.top);
  resize(static_cast<int>(placement_.Width()), static_cast<int>(placement_.Height()));
  // Position and size are set in this case too, so that leaving the maximised state has a normal
  // rectangle to return to.
  if (placement.maximised) {
    showMaximized();
  } else {
    show();
  }
}

// Takes the frame out of the client size so that the outer rectangle matches placement_. With a
// frame adding 2 x 30 and a placement of 1250 x 1005, the client area becomes 1248 x 975.
void CMain::FitFrameToPlacement() {
  const QSize frame = frameGeometry().size() - size();
  if (frame.isEmpty() || (frame.width() == 0 && frame.height() == 0)) return;
  // Lowered before the resize, which Qt would otherwise hold at the old minimum. The configured
  // minimum is meant for the outer size.
  setMinimumSize(std::max(0, settings_.MinWindowWidth - frame.width()),
                 std::max(0, settings_.MinWindowHeight - frame.height()));
  // A maximised or minimised window keeps its state; only its minimum has been adjusted.
  if (isMaximized() || isMinimized()) return;
  resize(static_cast<int>(placement_.Width()) - frame.width(),
         static_cast<int>(placement_.Height()) - frame.height());
  move(placement_.left, placement_.top);
}

void CMain::BringToFront() {
  // Clears minimised and maximised alike.
  showNormal();
  raise();
  activateWindow();
}

// Includes the frame, like placement_. Storing the client area instead would shrink the window by
// its frame on each restart.
PixelRect CMain::OuterRect() const { return FromQRect(frameGeometry()); }

void CMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again, for instance after a restore, but the connection and the frame
  // correction must happen once.
  if (shownOnce_) return;
  shownOnce_ = true;
  // The native window handle does not exist in the constructor, so the screen change can be
  // connected only here.
  if (QWindow* handle = windowHandle()) {
    connect(handle, &QWindow::screenChanged, this, &CMain::ComposeButtonPictures);
  }
  ComposeButtonPictures();
  // Deferred to the event loop, because the frame's size is usually still unknown while the show
  // event runs.
  QTimer::singleShot(0, this, [this] { FitFrameToPlacement(); });
}

void CMain::closeEvent(QCloseEvent* event) {
  // Asked before the placement and recent folders are stored, so a cancelled close writes neither.
  if (!AskSaveChanges(lang_.Text(17))) {
    event->ignore();
    return;
  }
  // Failures to write config.ini are not reported; the window closes anyway.
  StoreWindowState(settings_,
                   PlacementToStore(isVisible(), isMinimized(), isMaximized(), OuterRect()));
  event->accept();
}

void CMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void CMain::LayOut() {
  const MainWindowLayout layout =
      ComputeMainWindowLayout(width(), height(), kButtonPictureWidth, kButtonPictureHeight);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(ToQRect(layout.buttons[i].rect));
  }
  view_->setGeometry(ToQRect(layout.view));
  // The band's gradient and right-hand lines depend on the width, so they must be painted again
  // after a layout.
  update();
}

void CMain::paintEvent(QPaintEvent*) {
  PaintBand();
  // Set before the timer is started, so that a second paint arriving before it fires cannot ask
  // for the page twice.
  if (firstPageAsked_) return;
  // The web engine starts with the view's first page and takes a second or
  // two: the window is painted on the screen before that.
  firstPageAsked_ = true;
  QTimer::singleShot(0, this, [this] {
    BuildSettingsPage();
    emit firstShown();
  });
}

void CMain::PaintBand() {
  const MainWindowLayout layout =
      ComputeMainWindowLayout(width(), height(), kButtonPictureWidth, kButtonPictureHeight);
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, layout.band_height);
  gradient.setColorAt(0, kBandGradient.top);
  gradient.setColorAt(1, kBandGradient.bottom);
  painter.fillRect(QRect(0, 0, width(), layout.band_height), gradient);
  // Fills the single row that the layout leaves free between the band and the view.
  painter.fillRect(QRect(0, layout.band_height, width(), 1), kSeparatorColour);
  // With buttons 100 wide and a client width of 1000 the lines stand at 100, 200, 300, 400, 500
  // and 600, then at 697, 798 and 899, just in the gaps between buttons.
  for (const int x : layout.separators) {
    painter.fillRect(QRect(x, 0, 1, layout.band_height), kSeparatorColour);
  }
}

}  // namespace tavolin
