#include "app/downloads/download_transfers.h"

#include "shell/app.h"

namespace tovi::app {

Result<std::shared_ptr<TransferLoop>> DownloadTransfers::loop() {
  std::lock_guard lock(mutex_);
  if (!built_) {
    auto created = TransferLoop::create(options_);
    if (created.ok()) {
      std::shared_ptr<TransferLoop> loop = std::move(created).value();
      if (shut_down_) loop->shutdown();
      built_.emplace(std::move(loop));
    } else {
      built_.emplace(unexpected("Failed to build download HTTP client: " + created.error()));
    }
  }
  return *built_;
}

void DownloadTransfers::shutdown() {
  std::shared_ptr<TransferLoop> loop;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    if (built_ && built_->ok()) loop = built_->value();
  }
  // Outside the lock: the cancelled downloads may ask for the loop while they end.
  if (loop) loop->shutdown();
}

std::shared_ptr<DownloadTransfers> download_transfers(shell::App& app) {
  if (auto stored = app.state<DownloadTransfers>()) return stored;
  // Two first downloads at once: one of them stores its value, both use that one.
  app.manage(std::make_shared<DownloadTransfers>());
  return app.state<DownloadTransfers>();
}

void shutdown_downloads(shell::App& app) { download_transfers(app)->shutdown(); }

}  // namespace tovi::app
