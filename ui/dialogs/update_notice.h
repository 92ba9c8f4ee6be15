// The update check of a window run: the request runs on a worker thread once
// the window is shown, and the notice appears when the answer arrives, so a
// slow or stalled server never delays the window.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "app/app_settings.h"

namespace tavolin {

class UiServices;

class StartupUpdateNotice : public QObject {
  Q_OBJECT

 public:
  using Fetch = std::function<UpdateInfo(const StartupUpdateCheck&)>;

  // `fetch` runs on the worker; by default the vendor server is asked.
  StartupUpdateNotice(CAppSettings& settings, const CLanguageTable& lang, UiServices& services,
                      QObject* parent = nullptr, Fetch fetch = RunStartupUpdateCheck);
  ~StartupUpdateNotice() override;

  // Starts the worker when AUTOUPDATE is 1; otherwise nothing goes online
  // and answered() follows at once. The worker is never waited for: when the
  // window has gone before the answer arrives, the answer is dropped.
  void Start(const StartupUpdateCheck& check);
  // At the first window start (`ask`: AUTOUPDATE was never stored) asks once
  // whether to look for new versions at start, No being the default, and
  // stores the answer as AUTOUPDATE; then Start.
  void AskOnceThenStart(const StartupUpdateCheck& check, bool ask);

 signals:
  void answered();

 private:
  struct Shared;
  void Deliver(const UpdateInfo& info);

  CAppSettings& settings_;
  const CLanguageTable& lang_;
  UiServices& services_;
  Fetch fetch_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavolin
