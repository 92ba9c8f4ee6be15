// Measures the run dialog on a saved project: how often its counters change,
// how long the user interface thread is kept from its events, how fast a
// cancel takes effect, and the run's time in the dialog against the same run
// on the calling thread as the silent run makes it. Prints one line of JSON
// per measurement; bench/run_dialog.py drives it.
//
// Usage: run_dialog_probe PROJECT.kelo ROUNDS CANCEL_AFTER_MS[,CANCEL_AFTER_MS...]
//        run_dialog_probe PROJECT.kelo --shot PICTURE.png AFTER_MS
//          (a picture of the dialog AFTER_MS into a run, for the documentation)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "base/language_table.h"
#include "listing/file_system.h"
#include "listing/run_preparation.h"
#include "project/project_file.h"
#include "ui/recording_services.h"
#include "ui/dialogs/run_dialog.h"

namespace tavolin {
namespace {

class PrintingReporter final : public RunReporter {
 public:
  void ShowError(std::string_view, std::string_view text) override {
    std::fprintf(stderr, "run_dialog_probe: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

struct WindowRun {
  double seconds = 0;          // start click to the worker's end
  double max_counter_gap = 0;  // longest time without a counter change while counting
  double counting_until = 0;   // when the last counter change came
  double max_event_gap = 0;    // longest time the event loop did not serve a 10 ms timer
  int counter_changes = 0;
  double cancel_latency = -1;  // cancel click to the worker's end
};

double SilentRun(const CAppSettings& settings, const CLanguageTable& lang, FileSystem& fs) {
  CProject project = settings.Project;
  PrepareRun(project);
  PrintingReporter reporter;
  QElapsedTimer clock;
  clock.start();
  CWork work(project, MakeRunEnvironment(settings.LanguageId, lang), fs, reporter);
  work.Run();
  return clock.nsecsElapsed() / 1e9;
}

WindowRun DialogRun(CAppSettings& settings, const CLanguageTable& lang, FileSystem& fs,
                    int cancel_after_ms) {
  testing::RecordingServices services;
  CWorkDialog dialog(settings, lang, services, fs, QFont());
  dialog.show();
  WindowRun result;
  QElapsedTimer clock;
  std::vector<double> changes;
  const auto note_change = [&] { changes.push_back(clock.nsecsElapsed() / 1e9); };
  for (const char* name : {"c1023", "c1025", "c1027", "c1029"}) {
    QObject::connect(dialog.findChild<QLineEdit*>(name), &QLineEdit::textChanged, note_change);
  }
  QTimer probe;
  probe.setInterval(10);
  double last_tick = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const double now = clock.nsecsElapsed() / 1e9;
    result.max_event_gap = std::max(result.max_event_gap, now - last_tick);
    last_tick = now;
  });
  double cancel_at = -1;
  if (cancel_after_ms >= 0) {
    QTimer::singleShot(cancel_after_ms, &dialog, [&] {
      cancel_at = clock.nsecsElapsed() / 1e9;
      dialog.findChild<QPushButton*>("cancel")->click();
    });
  }
  QEventLoop loop;
  double ended = 0;
  QObject::connect(&dialog, &CWorkDialog::runEnded, [&] {
    ended = clock.nsecsElapsed() / 1e9;
    loop.quit();
  });
  clock.start();
  probe.start();
  dialog.findChild<QPushButton*>("c1007")->click();
  loop.exec();
  probe.stop();

  result.seconds = ended;
  result.counter_changes = static_cast<int>(changes.size());
  double previous = 0;
  for (const double at : changes) {
    result.max_counter_gap = std::max(result.max_counter_gap, at - previous);
    previous = at;
  }
  result.counting_until = previous;
  if (cancel_at >= 0) result.cancel_latency = ended - cancel_at;
  QEventLoop closing;
  QObject::connect(&dialog, &QDialog::finished, &closing, &QEventLoop::quit);
  if (dialog.isVisible()) closing.exec();
  return result;
}

// Takes the picture at the first counter change after `after_ms`, while the
// run is still counting, and lets the run end.
int Shot(CAppSettings& settings, const CLanguageTable& lang, FileSystem& fs,
         const QString& picture, int after_ms) {
  testing::RecordingServices services;
  CWorkDialog dialog(settings, lang, services, fs, QApplication::font());
  dialog.show();
  bool saved = false;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(dialog.findChild<QLineEdit*>("c1025"), &QLineEdit::textChanged, [&] {
    if (!saved && clock.elapsed() >= after_ms) saved = dialog.grab().save(picture);
  });
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.findChild<QPushButton*>("c1007")->click();
  loop.exec();
  return saved ? 0 : 1;
}

}  // namespace
}  // namespace tavolin

int main(int argc, char** argv) {
  using namespace tavolin;
  QApplication app(argc, argv);
  const bool shot = argc == 5 && std::string(argv[2]) == "--shot";
  if (argc != 4 && !shot) {
    std::fputs("usage: run_dialog_probe PROJECT.kelo ROUNDS CANCEL_AFTER_MS[,...]\n"
               "       run_dialog_probe PROJECT.kelo --shot PICTURE.png AFTER_MS\n", stderr);
    return 1;
  }
  CAppSettings settings;
  CLanguageTable lang;
  if (!LoadLanguageFile(std::string(TAVOLIN_BINARY_DIR) + "/res/english.lang", lang)) return 1;
  LoadProject(settings.Project, lang, argv[1], "probe");
  RealFileSystem fs;
  if (shot) return Shot(settings, lang, fs, QString::fromLocal8Bit(argv[3]), std::stoi(argv[4]));

  const int rounds = std::stoi(argv[2]);
  std::vector<int> cancel_points;
  for (const QString& point : QString(argv[3]).split(',', Qt::SkipEmptyParts)) {
    cancel_points.push_back(point.toInt());
  }
  SilentRun(settings, lang, fs);  // warms the cache
  for (int round = 0; round < rounds; ++round) {
    // Alternating which goes first keeps the order out of the ratio.
    double silent = 0;
    WindowRun window;
    if (round % 2 == 0) {
      silent = SilentRun(settings, lang, fs);
      window = DialogRun(settings, lang, fs, -1);
    } else {
      window = DialogRun(settings, lang, fs, -1);
      silent = SilentRun(settings, lang, fs);
    }
    std::printf(
        "{\"silent\": %.4f, \"window\": %.4f, \"max_counter_gap\": %.4f, \"counting_until\": "
        "%.4f, \"counter_changes\": %d, \"max_event_gap\": %.4f}\n",
        silent, window.seconds, window.max_counter_gap, window.counting_until,
        window.counter_changes, window.max_event_gap);
    for (const int cancel_after_ms : cancel_points) {
      const WindowRun cancelled = DialogRun(settings, lang, fs, cancel_after_ms);
      std::printf("{\"cancel_at\": %d, \"cancel_latency\": %.4f}\n", cancel_after_ms,
                  cancelled.cancel_latency);
    }
    std::fflush(stdout);
  }
  return 0;
}
