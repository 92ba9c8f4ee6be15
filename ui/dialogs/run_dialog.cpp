/*
 * Takes one listing run from the choice of the output file to opening the finished page. OnStart
 * checks a copy of the project, locks the output folder and starts CWork on a worker thread; a
 * timer meanwhile shows the worker's counters. When the thread ends, OnWorkerFinished frees the
 * folder, and after a short delay OnCloseTimer reports and closes. state_ moves from kIdle through
 * kRunning and kFinishing to kClosed and decides what the buttons and closing may do. The two
 * threads share the counters and the Cancel flag; outcome_ is read only after the worker was
 * joined.
 */
#include "ui/dialogs/run_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <utility>
#include <vector>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "base/text.h"
#include "listing/format.h"
#include "listing/output/output_folder.h"
#include "listing/run_preparation.h"
#include "ui/logic/window/chooser_start.h"
#include "ui/logic/files/output_file.h"
#include "ui/qt_text.h"
#include "ui/ui_services.h"

namespace tavolin {
namespace {

// These are entries of the language table; the texts that take values are completed by WithValue
// or WithValues.
constexpr int kCaption = 214;
constexpr int kPageFileFilter = 225;
constexpr int kRefusedFileName = 620;
constexpr int kSourceUnreadable = 621;
constexpr int kNothingWritten = 622;
constexpr int kCannotRun = 623;
constexpr int kValuesLeftOut = 624;
constexpr int kCreateOutputFolder = 703;
constexpr int kCannotCreateOutputFolder = 704;
constexpr int kOutputNotAFolder = 705;
constexpr int kOutputFolderBusy = 706;
constexpr int kOutputFolderUnusable = 707;
constexpr int kPhaseReading = 710;
constexpr int kPhaseWriting = 711;
constexpr int kPhaseStopping = 712;
constexpr int kOutputFileCaption = 735;
constexpr int kSourceUnreadableKept = 790;
constexpr int kRecordUnwritable = 791;

// How often the counters are read while the worker runs: twice within the
// 200 ms a person should never wait for a sign of progress, so a late tick on a
// busy machine still keeps it. And how long the dialog stays after the run.
constexpr int kCounterIntervalMs = 100;
constexpr int kCloseDelayMs = 200;

std::string WithValue(std::string text, std::string_view value) {
  ReplaceAll(text, "%s", value);
  return text;
}

// Fills the first two %s in order. The second search starts behind the inserted value, so a %s
// inside that value is left alone: "%s: %s" with "a%sb" and "full" searches from position 4 and
// gives "a%sb: full". A value without a placeholder is dropped.
std::string WithValues(std::string text, std::string_view first, std::string_view second) {
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, first);
  const size_t next = text.find("%s", at + first.size());
  if (next != std::string::npos) text.replace(next, 2, second);
  return text;
}

// Puts a line break between lines and none at the end: "a" and "b" give "a\nb". Empty lines at the
// start add nothing.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The run's messages come from the worker; the box must open on the user
// interface thread, and the worker waits until it is answered, as the run
// expects of a message box. The dialog never waits for the worker while it
// runs, so the hand-over cannot deadlock.
class DialogReporter final : public RunReporter {
 public:
  DialogReporter(QObject& dialog, UiServices& services, FileErrorTexts texts)
      : RunReporter(std::move(texts)), dialog_(dialog), services_(services) {}

  void ShowError(std::string_view caption, std::string_view text) override {
    const std::string caption_copy(caption);
    const std::string text_copy(text);
    // The lambda may capture locals by reference because this call blocks until it has run or its
    // event was removed. Called from the dialog's own thread it would deadlock, so it is for the
    // worker only.
    QMetaObject::invokeMethod(
        &dialog_, [&] { services_.ShowCritical(caption_copy, text_copy); },
        Qt::BlockingQueuedConnection);
  }

 private:
  QObject& dialog_;
  UiServices& services_;
};

QLabel* AddLabel(QGridLayout& grid, int control, const std::string& text, int row, int column) {
  // The label is made without a parent. The grid is already installed on the dialog, so adding the
  // label gives it its owner.
  auto* label = new QLabel(ToQt(text));
  label->setObjectName(QStringLiteral("c%1").arg(control));
  label->setWordWrap(true);
  grid.addWidget(label, row, column);
  return label;
}

// A read-only field that looks it: the dialog's own background instead of
// the white of a field that takes typing. It keeps the focus it can take, so
// its text can be selected and read out.
QLineEdit* AddField(QGridLayout& grid, QLabel& label, int control, int row, int column,
                    int column_span, bool counter) {
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("c%1").arg(control));
  field->setReadOnly(true);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  field->setPalette(palette);
  if (counter) field->setAlignment(Qt::AlignRight);
  label.setBuddy(field);
  grid.addWidget(field, row, column, 1, column_span);
  return field;
}

void SetIfChanged(QLineEdit& field, const QString& text) {
  // setText() drops the cursor position and the selection. Skipping equal text lets the user
  // select a value between ticks that do not alter it.
  if (field.text() != text) field.setText(text);
}

}  // namespace

CWorkDialog::CWorkDialog(CAppSettings& settings, const CLanguageTable& lang,
                         UiServices& services, FileSystem& file_system, const QFont& text_font,
                         QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      lang_(lang),
      services_(services),
      fileSystem_(file_system),
      reporter_(std::make_unique<DialogReporter>(*this, services, MakeFileErrorTexts(lang))) {
  setWindowTitle(ToQt(lang_.Text(kCaption)));
  // The controls must exist before the calls below fill them. With no work_ yet, RefreshCounters
  // shows zeros.
  BuildControls(text_font);
  sourceFolder_->setText(ToQt(settings_.Project.SOURCE_FOLDER));
  ShowOutputFile();
  RefreshCounters();
  counterTimer_.setInterval(kCounterIntervalMs);
  // Qt's default coarse timer may stray by 5 % of the interval; the precise one keeps to
  // milliseconds.
  counterTimer_.setTimerType(Qt::PreciseTimer);
  connect(&counterTimer_, &QTimer::timeout, this, &CWorkDialog::RefreshCounters);
}

CWorkDialog::~CWorkDialog() {
  if (!worker_ || worker_->isFinished()) return;
  // Only reached when the owner goes away during a run. A page error may be
  // waiting for this thread: dropping its hand-over releases the worker, so
  // the wait cannot hang.
  work_->Cancel = true;
  // The wait goes in slices of 10 ms because the worker may post another message after one was
  // dropped; the removal is repeated until the thread has ended.
  while (!worker_->wait(QDeadlineTimer(10))) {
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  }
}

void CWorkDialog::BuildControls(const QFont& text_font) {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnMinimumWidth(1, 150);
  grid->setColumnMinimumWidth(3, 150);

  // The numbers after each label are the field's object number, row, column and column span: 1005,
  // 0, 1, 3 is field "c1005" in row 0 over columns 1 to 3. The flag right-aligns counters.
  sourceFolder_ =
      AddField(*grid, *AddLabel(*grid, 1015, lang_.Text(217), 0, 0), 1005, 0, 1, 3, false);
  grid->setRowMinimumHeight(1, 12);
  outputFolder_ =
      AddField(*grid, *AddLabel(*grid, 1018, lang_.Text(218), 2, 0), 1010, 2, 1, 3, false);
  outputFile_ =
      AddField(*grid, *AddLabel(*grid, 1020, lang_.Text(219), 3, 0), 1013, 3, 1, 3, false);
  choose_ = new QPushButton(ToQt(lang_.Text(220)));
  choose_->setObjectName("c1031");
  grid->addWidget(choose_, 4, 3);
  grid->setRowMinimumHeight(5, 12);

  foldersFound_ =
      AddField(*grid, *AddLabel(*grid, 1024, lang_.Text(221), 6, 0), 1023, 6, 1, 1, true);
  foldersListed_ =
      AddField(*grid, *AddLabel(*grid, 1028, lang_.Text(223), 6, 2), 1027, 6, 3, 1, true);
  filesFound_ =
      AddField(*grid, *AddLabel(*grid, 1026, lang_.Text(222), 7, 0), 1025, 7, 1, 1, true);
  filesListed_ =
      AddField(*grid, *AddLabel(*grid, 1030, lang_.Text(224), 7, 2), 1029, 7, 3, 1, true);
  phase_ = new QLabel;
  phase_->setObjectName("phase");
  grid->addWidget(phase_, 8, 0, 1, 4);
  grid->setRowMinimumHeight(8, 24);
  grid->setRowStretch(8, 1);

  cancel_ = new QPushButton(ToQt(lang_.Text(215)));
  cancel_->setObjectName("cancel");
  grid->addWidget(cancel_, 9, 0);
  start_ = new QPushButton(ToQt(lang_.Text(216)));
  start_->setObjectName("c1007");
  start_->setDefault(true);
  grid->addWidget(start_, 9, 3);

  // The font reaches the children that exist now, so a control created after this loop would keep
  // the default font.
  for (QWidget* child : findChildren<QWidget*>()) child->setFont(text_font);
  // Enter presses the button that has the focus; elsewhere it starts.
  for (QPushButton* button : {choose_, cancel_, start_}) button->setAutoDefault(true);
  start_->setDefault(true);
  connect(choose_, &QPushButton::clicked, this, &CWorkDialog::OnChooseOutputFile);
  connect(start_, &QPushButton::clicked, this, &CWorkDialog::OnStart);
  // This goes to the overridden reject(), which during a run asks the worker to stop instead of
  // closing.
  connect(cancel_, &QPushButton::clicked, this, &CWorkDialog::reject);
  resize(706, sizeHint().height());
}

void CWorkDialog::ShowOutputFile() {
  const CProject& project = settings_.Project;
  outputFolder_->setText(ToQt(project.OUTPUT_FOLDER));
  outputFile_->setText(ToQt(project.OUTPUT_TITLE + project.OUTPUT_EXT));
}

void CWorkDialog::OnChooseOutputFile() {
  if (state_ != State::kIdle) return;
  const OutputFileSuggestion suggestion = SuggestOutputFile(settings_, FromQt(QDir::homePath()));
  FileDialogRequest request;
  request.caption = lang_.Text(kOutputFileCaption);
  request.filter = lang_.Text(kPageFileFilter);
  request.folder = suggestion.folder;
  request.file_name = suggestion.file_name;
  request.default_suffix = "html";
  const std::optional<std::string> path = services_.ChooseSaveFile(request);
  // A cancelled picker or a refused name leaves the project's output file as it was. OnStart
  // relies on this when it tests the fields again.
  if (!path) return;
  const std::optional<OutputFileChoice> choice = SplitOutputFilePath(*path);
  if (!choice) {
    services_.ShowCritical(lang_.Text(kCaption), WithValue(lang_.Text(kRefusedFileName), *path));
    return;
  }
  ApplyOutputFileChoice(*choice, settings_);
  ShowOutputFile();
}

void CWorkDialog::OnStart() {
  if (state_ != State::kIdle) return;
  const auto output_missing = [this] {
    const CProject& project = settings_.Project;
    return project.OUTPUT_FOLDER.empty() || project.OUTPUT_TITLE.empty() ||
           project.OUTPUT_EXT.empty();
  };
  // A project without a complete output file gets one chance to choose it. If a part is still
  // missing, the start ends without a further message, since the user cancelled or was already
  // told of the refusal.
  if (output_missing()) OnChooseOutputFile();
  if (output_missing()) return;

  // The run gets its own copy of the project. The report and the main page's path later use the
  // same copy, so they match what was run.
  runProject_ = settings_.Project;
  const RunPreparation preparation = PrepareRun(runProject_);
  if (!preparation.Ready()) {
    // All problems go into one message, one per line, with the empty fields as the last line.
    std::vector<std::string> problems = preparation.Problems;
    if (!preparation.EmptyFields.empty()) problems.push_back(preparation.EmptyFields + " is empty");
    services_.ShowCritical(lang_.Text(kCaption),
                           WithValue(lang_.Text(kCannotRun), Lines(problems)));
    return;
  }
  // The folder comes after the project check, so a project that cannot run neither creates a
  // folder nor asks about one. The warnings follow once it is certain that the run will start.
  if (!TakeOutputFolder(runProject_.OUTPUT_FOLDER)) return;
  if (!preparation.Warnings.empty()) {
    services_.ShowInformation(lang_.Text(kCaption),
                              WithValue(lang_.Text(kValuesLeftOut), Lines(preparation.Warnings)));
  }
  // Both buttons stay disabled for good: no method here sets kIdle again, so a dialog does one
  // run.
  start_->setEnabled(false);
  choose_->setEnabled(false);
  work_ = std::make_unique<CWork>(runProject_,
                                  MakeRunEnvironment(settings_.LanguageId, lang_),
                                  fileSystem_, *reporter_);
  // The worker writes outcome_ without a lock. This is sound because this thread reads it only
  // after OnWorkerFinished has joined the worker.
  worker_.reset(QThread::create([this] { outcome_ = work_->Run(); }));
  // The signal comes from the worker thread and the dialog lives in this one, so Qt queues the
  // call and the handler runs here. It is connected before start(), so even a very short run
  // cannot end unnoticed.
  connect(worker_.get(), &QThread::finished, this, &CWorkDialog::OnWorkerFinished);
  state_ = State::kRunning;
  counterTimer_.start();
  worker_->start();
}

// Makes the folder usable and locks it. On true the lock is held in folderLock_ until the worker
// has ended; on false the user has declined or has seen the reason, so the caller just returns.
bool CWorkDialog::TakeOutputFolder(const std::string& folder) {
  const std::string caption = lang_.Text(kCaption);
  const OutputFolderCheck check = CheckOutputFolder(folder);
  switch (check.state) {
    case OutputFolderState::kReady:
      break;
    case OutputFolderState::kMissing:
    case OutputFolderState::kParentMissing: {
      if (services_.AskYesNo(caption, WithValue(lang_.Text(kCreateOutputFolder), folder)) !=
          Answer::kYes) {
        return false;
      }
      const std::string reason = MakeOutputFolder(folder, true);
      // An empty reason means that the folder was made.
      if (!reason.empty()) {
        services_.ShowCritical(caption,
                               WithValues(lang_.Text(kCannotCreateOutputFolder), folder, reason));
        return false;
      }
      break;
    }
    case OutputFolderState::kNotAFolder:
      services_.ShowCritical(caption, WithValue(lang_.Text(kOutputNotAFolder), folder));
      return false;
    case OutputFolderState::kUnusable:
      services_.ShowCritical(caption,
                             WithValues(lang_.Text(kOutputFolderUnusable), folder, check.reason));
      return false;
  }
  // The lock comes last because the folder has to exist first. Another run can take the folder
  // between the check and this line; that shows up as kBusy.
  OutputFolderLock lock(folder);
  switch (lock.state()) {
    case OutputFolderLock::State::kHeld:
    case OutputFolderLock::State::kNotSupported:  // a file system without locks: unlocked
      // The lock moves into the member because it must outlast this call and cover the whole run.
      folderLock_.emplace(std::move(lock));
      return true;
    case OutputFolderLock::State::kBusy:
      services_.ShowCritical(caption, WithValue(lang_.Text(kOutputFolderBusy), folder));
      return false;
    case OutputFolderLock::State::kCannotOpen:
    case OutputFolderLock::State::kReleased:
      // Both states leave the switch for the shared message below, which gives the lock's own
      // reason.
      break;
  }
  services_.ShowCritical(caption,
                         WithValues(lang_.Text(kOutputFolderUnusable), folder, lock.Reason()));
  return false;
}

void CWorkDialog::OnWorkerFinished() {
  worker_->wait();  // already ended; only joins
  folderLock_.reset();
  // The last tick may be up to an interval old, so the counters are read once more to show the
  // final numbers.
  counterTimer_.stop();
  RefreshCounters();
  // Until the delay is over, Cancel still works: it sets the flag that makes ReportAfterRun leave
  // without opening the page.
  state_ = State::kFinishing;
  QTimer::singleShot(kCloseDelayMs, this, &CWorkDialog::OnCloseTimer);
  emit runEnded();
}

void CWorkDialog::OnCloseTimer() {
  // The report comes while the state is still kFinishing, so the dialog cannot be closed under an
  // open message box. The state must change before accept(), which ends in done(), and done()
  // turns back while Busy() holds.
  ReportAfterRun();
  state_ = State::kClosed;
  accept();
}

// The main page opens only when the run put a complete listing in place: a
// cancel, a page that could not be written (already reported; it sets the
// cancel flag), an unreadable source or a layout that writes nothing would
// otherwise show an old, empty or missing page as if it were the result.
void CWorkDialog::ReportAfterRun() {
  if (work_->Cancel.load() || !outcome_ || outcome_->Cancelled || outcome_->PagesFailed) return;
  if (outcome_->SourceUnreadable) {
    // The text depends on whether the previous listing was kept.
    const int text = outcome_->PreviousKept ? kSourceUnreadableKept : kSourceUnreadable;
    services_.ShowCritical(lang_.Text(kCaption),
                           WithValue(lang_.Text(text), runProject_.SOURCE_FOLDER));
    return;
  }
  // A problem with the record is only mentioned; the listing itself is there, so the method goes
  // on and can still open the page.
  if (!outcome_->RecordProblem.empty()) {
    services_.ShowInformation(lang_.Text(kCaption),
                              WithValue(lang_.Text(kRecordUnwritable), outcome_->RecordProblem));
  }
  if (outcome_->LayoutUnknown) {
    services_.ShowInformation(
        lang_.Text(kCaption),
        WithValue(lang_.Text(kNothingWritten), std::to_string(runProject_.TABLE_MODE)));
    return;
  }
  if (!outcome_->NothingWritten) services_.OpenLocalFile(MainPagePath());
}

std::string CWorkDialog::MainPagePath() const {
  // The parts are joined as they are: "/out/", "index" and ".html" give "/out/index.html". The
  // folder must bring its closing separator and the extension its dot.
  return runProject_.OUTPUT_FOLDER + runProject_.OUTPUT_TITLE + runProject_.OUTPUT_EXT;
}

void CWorkDialog::RefreshPhase() {
  // Entry 0 stands for no text, as before the first start.
  int entry = 0;
  if (work_) {
    // Relaxed loads are enough, as the value is only displayed and no other data is read on the
    // strength of it.
    switch (work_->Counters.Phase.load(std::memory_order_relaxed)) {
      case RunPhase::kReading:
        entry = kPhaseReading;
        break;
      case RunPhase::kWriting:
      case RunPhase::kEnded:
        entry = kPhaseWriting;
        break;
      case RunPhase::kNotStarted:
        break;
    }
    // A requested stop takes precedence over the phase, but only until the worker has ended.
    if (work_->Cancel.load() && state_ == State::kRunning) entry = kPhaseStopping;
  }
  const QString text = entry == 0 ? QString() : ToQt(lang_.Text(entry));
  if (phase_->text() != text) phase_->setText(text);
}

void CWorkDialog::RefreshCounters() {
  RefreshPhase();
  const CProject& project = settings_.Project;
  const auto show = [&project](QLineEdit& field, uint64_t value) {
    SetIfChanged(field, ToQt(FormatThousands(value, project)));
  };
  if (!work_) {
    for (QLineEdit* field : {foldersFound_, filesFound_, foldersListed_, filesListed_}) {
      show(*field, 0);
    }
    return;
  }
  // The four counters are read one by one and may stem from slightly different moments during a
  // run. After the join in OnWorkerFinished they are final.
  const RunCounters& counters = work_->Counters;
  show(*foldersFound_, counters.FoldersFound.load(std::memory_order_relaxed));
  show(*filesFound_, counters.FilesFound.load(std::memory_order_relaxed));
  show(*foldersListed_, counters.FoldersListed.load(std::memory_order_relaxed));
  show(*filesListed_, counters.FilesListed.load(std::memory_order_relaxed));
}

void CWorkDialog::reject() {
  // Escape, the Cancel button and closing the window all arrive here. During a run this only
  // raises the flag; the dialog closes later through OnWorkerFinished and OnCloseTimer. The phase
  // is refreshed at once so that the user need not wait for the next tick.
  if (state_ == State::kRunning || state_ == State::kFinishing) {
    work_->Cancel = true;
    cancel_->setEnabled(false);
    RefreshPhase();
    return;
  }
  QDialog::reject();
}

void CWorkDialog::done(int result) {
  // QDialog's accept() and reject() both end here, so this guard keeps the dialog open while the
  // worker still uses it.
  if (Busy()) return;
  QDialog::done(result);
}

void CWorkDialog::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    // Ignoring the event keeps the window open; the wish to close becomes a request to stop the
    // run.
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace tavolin
