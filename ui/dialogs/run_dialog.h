// The run dialog: shows what will be generated, lets the user choose the main
// page's file, runs the generation on one worker thread with live counters, and
// opens the main page when the run has written it.
//
// Object names, for tests and for code that finds controls:
//   "c1005" source folder     "c1010" output folder    "c1013" output file name
//   "c1031" choose output file
//   "c1023" folders found     "c1025" files found
//   "c1027" folders listed    "c1029" files listed
//   "c1007" start (default)   "cancel" cancel (2)
//   "phase" what the run is doing (reading folders, writing pages)
//   labels "c1015", "c1018", "c1020", "c1024", "c1026", "c1028", "c1030"
#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>
#include <optional>

#include "listing/output/output_folder_lock.h"
#include "listing/work.h"
#include "project/project.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace tavolin {

struct CAppSettings;
class CLanguageTable;
class FileSystem;
class UiServices;

class CWorkDialog : public QDialog {
  Q_OBJECT

 public:
  // All references outlive the dialog. The project in `settings` is not read
  // by the worker: the run works on a copy made when it starts.
  CWorkDialog(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
              FileSystem& file_system, const QFont& text_font, QWidget* parent = nullptr);
  ~CWorkDialog() override;

  // True from Start until the dialog has closed after the run.
  bool Busy() const { return state_ != State::kIdle && state_ != State::kClosed; }
  // What the run reported, once the worker has ended.
  const std::optional<RunOutcome>& Outcome() const { return outcome_; }

  // Cancel, Escape and the close box: closes an idle dialog; during a run it
  // only asks the run to stop, and the dialog closes when the worker has ended.
  void reject() override;
  // Every way of closing ends here; refused while the worker may still run.
  void done(int result) override;

 signals:
  // The worker has ended; the dialog closes shortly after.
  void runEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class State {
    kIdle,       // start and choose enabled
    kRunning,    // the worker runs
    kFinishing,  // the worker has ended; the close timer is pending
    kClosed,
  };

  void BuildControls(const QFont& text_font);
  void ShowOutputFile();
  void OnChooseOutputFile();
  void OnStart();
  // The output folder is there (made when the user agrees) and no other
  // writer holds it; then this dialog holds its lock until the run has ended.
  bool TakeOutputFolder(const std::string& folder);
  void RefreshPhase();
  void OnWorkerFinished();
  void OnCloseTimer();
  void RefreshCounters();
  void ReportAfterRun();
  std::string MainPagePath() const;

  CAppSettings& settings_;
  const CLanguageTable& lang_;
  UiServices& services_;
  FileSystem& fileSystem_;

  QLineEdit* sourceFolder_ = nullptr;
  QLineEdit* outputFolder_ = nullptr;
  QLineEdit* outputFile_ = nullptr;
  QLineEdit* foldersFound_ = nullptr;
  QLineEdit* filesFound_ = nullptr;
  QLineEdit* foldersListed_ = nullptr;
  QLineEdit* filesListed_ = nullptr;
  QLabel* phase_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer counterTimer_;

  State state_ = State::kIdle;
  CProject runProject_;  // what the worker reads; nobody changes it during the run
  std::unique_ptr<RunReporter> reporter_;
  std::optional<OutputFolderLock> folderLock_;  // held from Start until the worker ended
  std::unique_ptr<CWork> work_;
  std::unique_ptr<QThread> worker_;
  std::optional<RunOutcome> outcome_;  // written by the worker before it ends
};

}  // namespace tavolin
