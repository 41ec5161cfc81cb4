// The application's one transfer loop for downloads, kept in its managed state: built on the first
// download, ended when the application exits.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "app/downloads/transfer_loop.h"
#include "base/result.h"

namespace tovi::shell {
class App;
}

namespace tovi::app {

class DownloadTransfers {
 public:
  explicit DownloadTransfers(TransferOptions options = {}) : options_(options) {}

  // The loop, built on the first call; a failed build is kept and never retried: every call then
  // gives "Failed to build download HTTP client: " and the library's text. After shutdown() the
  // loop cancels whatever it is given.
  Result<std::shared_ptr<TransferLoop>> loop();
  // Cancels every transfer in flight and ends the I/O thread.
  void shutdown();

 private:
  std::mutex mutex_;
  const TransferOptions options_;
  std::optional<Result<std::shared_ptr<TransferLoop>>> built_;
  bool shut_down_ = false;
};

// The application's DownloadTransfers, stored with default options on first use.
std::shared_ptr<DownloadTransfers> download_transfers(shell::App& app);

// For the application's exit: every download in flight is cancelled, its partial file removed and
// its call answered; downloads started later are answered at once.
void shutdown_downloads(shell::App& app);

}  // namespace tovi::app
