// One WebKitWebContext per profile folder (and a fresh ephemeral one per private window), each
// with the local scheme and the download signal wired to the application.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tovi::shell::gtk {

class GtkApp;

struct NetworkOptions {
  std::optional<std::string> proxy_url;
  bool ignore_tls_errors = false;
};

class WebContexts {
 public:
  explicit WebContexts(GtkApp& app) : app_(app) {}
  ~WebContexts();
  WebContexts(const WebContexts&) = delete;
  WebContexts& operator=(const WebContexts&) = delete;

  // A context for the profile folder (none: the engine's default folder); a new ephemeral one
  // when `incognito`. The caller does not own the result (a new reference for ephemeral ones).
  WebKitWebContext* context_for(const std::optional<std::filesystem::path>& profile, bool incognito,
                                const NetworkOptions& network);

 private:
  WebKitWebContext* make(WebKitWebsiteDataManager* manager);
  void apply_network(WebKitWebContext* context, const NetworkOptions& network);

  GtkApp& app_;
  std::map<std::string, WebKitWebContext*> by_profile_;
};

}  // namespace tovi::shell::gtk
