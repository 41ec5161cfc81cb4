#include "shell/gtk/web_contexts.h"

#include <cstring>

#include "shell/context/app_context.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/local_scheme.h"

namespace tovi::shell::gtk {

WebContexts::~WebContexts() {
  for (auto& [key, context] : by_profile_) g_object_unref(context);
}

WebKitWebContext* WebContexts::make(WebKitWebsiteDataManager* manager) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  register_local_scheme(context, app_);
  connect_downloads(context, app_);
  app_.automation().allow(context);
  return context;
}

void WebContexts::apply_network(WebKitWebContext* context, const NetworkOptions& network) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  if (network.proxy_url) {
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(network.proxy_url->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  if (network.ignore_tls_errors) {
    webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_IGNORE);
  }
}

WebKitWebContext* WebContexts::context_for(const std::optional<std::filesystem::path>& profile, bool incognito,
                                           const NetworkOptions& network) {
  // Automation drives one context: every window shares the first one made, which is allowed to be
  // automated before its first view exists.
  if (app_.automation().active() && !by_profile_.empty()) {
    apply_network(by_profile_.begin()->second, network);
    return by_profile_.begin()->second;
  }
  if (incognito) {
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = make(manager);
    g_object_unref(manager);
    apply_network(context, network);
    // Each private window's context lives as long as the application; keyed so it is released.
    by_profile_.emplace("\x01private-" + std::to_string(by_profile_.size()), context);
    return context;
  }
  const std::string key = profile ? profile->string() : std::string();
  auto found = by_profile_.find(key);
  if (found != by_profile_.end()) {
    apply_network(found->second, network);
    return found->second;
  }
  WebKitWebsiteDataManager* manager = nullptr;
  if (profile) {
    const std::string data = (*profile / "data").string();
    const std::string cache = (*profile / "cache").string();
    manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                       data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  } else {
    manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, nullptr));
  }
  WebKitWebContext* context = make(manager);
  if (profile) {
    // Cookies survive restarts in the profile folder.
    const std::string cookies = (*profile / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  g_object_unref(manager);
  apply_network(context, network);
  by_profile_.emplace(key, context);
  return context;
}

}  // namespace tovi::shell::gtk
