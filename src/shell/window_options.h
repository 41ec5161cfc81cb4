// Everything a window and its web view are built with. Plain data plus the hooks of the web view;
// App::build_window turns it into a Window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/events.h"
#include "shell/theme.h"
#include "shell/window.h"

namespace tovi::shell {

// An absolute address loaded unchanged.
struct ExternalUrl {
  std::string url;
};
// A path of the application's local origin (permissions::kLocalOrigin); an absolute URL stands for
// itself.
struct AppPath {
  std::string path;
};
using WindowUrl = std::variant<ExternalUrl, AppPath>;

// What a page asked for when it opened a window.
struct PopupFeatures {
  std::optional<LogicalSize> size;
  std::optional<LogicalPosition> position;
  // The backend's reference to the requesting web view; handing it back ties the new web view to
  // its opener (the engine then loads the request into it).
  std::shared_ptr<void> opener;
};

enum class ScriptFrames { MainFrameOnly, AllFrames };

struct InitScript {
  std::string source;
  ScriptFrames frames = ScriptFrames::AllFrames;
};

// The answer to a page's request for a new window.
struct NewWindowDeny {};
struct NewWindowCreate {
  WindowHandle window;
};
using NewWindowResponse = std::variant<NewWindowDeny, NewWindowCreate>;

// Called on the main thread. The url is the requested address as the engine gives it.
using NewWindowHook = std::function<NewWindowResponse(const std::string& url, const PopupFeatures& features)>;
// Called on the main thread; false cancels a requested download.
using DownloadHook = std::function<bool(Window& window, DownloadEvent& event)>;
// Called on the main thread before a navigation; false refuses it.
using NavigationHook = std::function<bool(const std::string& url)>;
// Called on the main thread when the main frame has committed a new document; url is its address.
using DocumentHook = std::function<void(Window& window, const std::string& url)>;

struct WindowOptions {
  std::string label;
  WindowUrl url = AppPath{"index.html"};

  std::string title;
  std::optional<std::string> user_agent;
  bool visible = true;
  bool resizable = true;
  bool maximized = false;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  bool always_on_top = false;
  bool incognito = false;
  bool fullscreen = false;
  bool decorations = true;
  std::optional<Theme> theme;
  bool focused = false;

  // Run at document start, in this order, before the page's own scripts.
  std::vector<InitScript> init_scripts;
  // The configuration's Chromium-style switches, for an engine that takes switches; what every
  // engine applies comes as a field of its own.
  std::string browser_arguments;
  // Pages load even when their certificate fails verification.
  bool ignore_certificate_errors = false;
  std::optional<std::string> proxy_url;
  // Where the browser profile (cookies, storage, cache) lives; none: the backend's default.
  std::optional<std::filesystem::path> profile_dir;
  std::optional<PopupFeatures> popup;
  bool drag_drop = true;

  NewWindowHook on_new_window;
  DownloadHook on_download;
  NavigationHook on_navigation;
  DocumentHook on_document;
};

}  // namespace tovi::shell
