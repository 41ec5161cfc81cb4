/*
 * Keeps one WebKit web context per key for as long as this object lives, and wires each to the
 * local scheme, downloads and automation once, when it is made. context_for returns the shared
 * context under automation, a new ephemeral one for each private window, or the profile's existing
 * or new one. It reapplies the window's network options to whichever context it returns.
 */
#include "shell/gtk/web_contexts.h"

#include "shell/context/app_context.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/local_scheme.h"

namespace tovi::shell::gtk {
namespace {

using ProxySettingsPtr = GOwned<WebKitNetworkProxySettings, webkit_network_proxy_settings_free>;

}  // namespace

// A new context on `manager`, wired to the application and kept under `key`.
WebKitWebContext* WebContexts::keep(std::string key, WebKitWebsiteDataManager* manager) {
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(manager));
  register_local_scheme(context.get(), app_);
  // The download connections are kept in download_signals_, next to the contexts they belong to.
  download_signals_.push_back(connect_downloads(context.get(), app_));
  app_.automation().allow(context.get());
  return by_profile_.emplace(std::move(key), std::move(context)).first->second.get();
}

void WebContexts::apply_network(WebKitWebContext* context, const NetworkOptions& network) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  // Options are only ever applied, never cleared, and they act on the context's data manager.
  // Every window sharing the context is affected, and a proxy set for an earlier window stays when
  // a later window asks for none.
  if (network.proxy_url) {
    const ProxySettingsPtr proxy(webkit_network_proxy_settings_new(network.proxy_url->c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy.get());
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
    WebKitWebContext* shared = by_profile_.begin()->second.get();
    apply_network(shared, network);
    return shared;
  }
  // The map never shrinks, so a private key built from its size is always new: with three contexts
  // kept, the next private key ends in 3.
  if (incognito) {
    const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new_ephemeral());
    // Each private window's context lives as long as the application, under a key of its own.
    WebKitWebContext* context = keep("\x01private-" + std::to_string(by_profile_.size()), manager.get());
    apply_network(context, network);
    return context;
  }
  // A window without a profile maps to the empty key, so all such windows share one context.
  const std::string key = profile ? profile->string() : std::string();
  if (auto found = by_profile_.find(key); found != by_profile_.end()) {
    apply_network(found->second.get(), network);
    return found->second.get();
  }
  GObjectPtr<WebKitWebsiteDataManager> manager;
  if (profile) {
    // A profile folder P gives P/data and P/cache as the data manager's base folders.
    const std::string data = (*profile / "data").string();
    const std::string cache = (*profile / "cache").string();
    manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
                                                           "base-data-directory", data.c_str(),
                                                           "base-cache-directory", cache.c_str(), nullptr)));
  } else {
    manager.reset(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, nullptr)));
  }
  WebKitWebContext* context = keep(key, manager.get());
  if (profile) {
    // Cookies survive restarts in the profile folder.
    const std::string cookies = (*profile / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  apply_network(context, network);
  return context;
}

}  // namespace tovi::shell::gtk
