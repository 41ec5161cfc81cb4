// One WebKitWebContext per profile folder (and a fresh ephemeral one per private window), each
// with the local scheme and the download signal wired to the application.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {

class GtkApp;

struct NetworkOptions {
  std::optional<std::string> proxy_url;
  bool ignore_tls_errors = false;
};

class WebContexts {
 public:
  explicit WebContexts(GtkApp& app) : app_(app) {}
  WebContexts(const WebContexts&) = delete;
  WebContexts& operator=(const WebContexts&) = delete;

  // A context for the profile folder (none: the engine's default folder); a new ephemeral one
  // when `incognito`. Each lives as long as the application; the caller does not own it.
  WebKitWebContext* context_for(const std::optional<std::filesystem::path>& profile, bool incognito,
                                const NetworkOptions& network);

 private:
  WebKitWebContext* keep(std::string key, WebKitWebsiteDataManager* manager);
  void apply_network(WebKitWebContext* context, const NetworkOptions& network);

  GtkApp& app_;
  std::map<std::string, GObjectPtr<WebKitWebContext>> by_profile_;
  std::vector<ScopedSignal> download_signals_;  // declared after the contexts, so they end first
};

}  // namespace tovi::shell::gtk
