/*
 * Builds the shell's command groups as table-driven plugins. Each TablePlugin maps a command name
 * to a function that reads its arguments from the InvokeCall and acts on the calling window, its
 * web view, the App's folders or plain path text. The function then answers through call.responder
 * itself. Results are handed to resolve as JSON text, so strings pass through json_string and
 * booleans are written bare. Arguments that do not read reject the call with CommandArgs' message
 * before any action runs. make_core_plugins returns the window, webview and path groups, and
 * make_shell_plugin builds the separate shell group.
 */
#include "shell/core_plugins.h"

#include <filesystem>
#include <functional>
#include <map>

#include "json/writer.h"
#include "shell/app.h"
#include "shell/command_args.h"
#include "url/url.h"

namespace tovi::shell {
namespace {

// Quotes and escapes text through the JSON writer, so a path with quotes or backslashes still
// reaches the page as one JSON string.
std::string json_string(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

// Answers the call from a status: null on success, the error's text otherwise.
void answer(InvokeCall& call, const Status<>& status) {
  // Success carries no value, so the page receives null.
  if (status.ok()) {
    call.responder.resolve_null();
  } else {
    call.responder.reject(status.error());
  }
}

// A plugin whose commands are a table of functions that answer the call themselves.
class TablePlugin : public Plugin {
 public:
  using Command = std::function<void(App&, const std::string& name, InvokeCall&)>;

  TablePlugin(std::string name, std::map<std::string, Command, std::less<>> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}

  std::string_view name() const override { return name_; }
  // An unknown command returns false without touching the call, leaving the answer to whoever
  // asked this plugin.
  bool on_invoke(App& app, std::string_view command, InvokeCall& call) override {
    auto found = commands_.find(command);
    if (found == commands_.end()) return false;
    // The map's own key is passed as the name so argument errors can name the command.
    found->second(app, found->first, call);
    return true;
  }

 private:
  std::string name_;
  std::map<std::string, Command, std::less<>> commands_;
};

// Reads the arguments, rejecting the call with the bridge's error when they do not read.
std::optional<CommandArgs> args_of(const std::string& name, InvokeCall& call) {
  // On failure the call is already rejected here, so every caller must return at once on nullopt
  // rather than answer a second time.
  auto args = CommandArgs::parse(call.args, name);
  if (!args.ok()) {
    call.responder.reject(args.error());
    return std::nullopt;
  }
  return std::move(args).value();
}

// Wraps an action that needs no arguments. It relies on call.window being set for every call that
// reaches these groups.
TablePlugin::Command window_action(Status<> (*action)(Window&)) {
  return [action](App&, const std::string&, InvokeCall& call) { answer(call, action(*call.window)); };
}

// Wraps a setter that takes the boolean argument "value". Any other type rejects the call before
// the window is touched.
TablePlugin::Command window_flag(Status<> (*setter)(Window&, bool)) {
  return [setter](App&, const std::string& name, InvokeCall& call) {
    auto args = args_of(name, call);
    if (!args) return;
    auto value = args->boolean("value");
    if (!value.ok()) return call.responder.reject(value.error());
    answer(call, setter(*call.window, *value));
  };
}

std::shared_ptr<Plugin> window_plugin() {
  std::map<std::string, TablePlugin::Command, std::less<>> commands;
  commands["theme"] = [](App&, const std::string&, InvokeCall& call) {
    auto theme = call.window->theme();
    if (!theme.ok()) return call.responder.reject(theme.error());
    // Both answers are quoted so the page receives a JSON string.
    call.responder.resolve(*theme == Theme::Dark ? "\"dark\"" : "\"light\"");
  };
  commands["start_dragging"] = window_action([](Window& w) { return w.start_dragging(); });
  // Reads the current state first, so each call flips it. A failure to read it is returned as the
  // command's error.
  commands["toggle_maximize"] = window_action([](Window& w) -> Status<> {
    auto maximized = w.is_maximized();
    if (!maximized.ok()) return unexpected(maximized.error());
    return *maximized ? w.unmaximize() : w.maximize();
  });
  commands["is_fullscreen"] = [](App&, const std::string&, InvokeCall& call) {
    auto fullscreen = call.window->is_fullscreen();
    if (!fullscreen.ok()) return call.responder.reject(fullscreen.error());
    // Bare true or false, so the page receives a JSON boolean.
    call.responder.resolve(*fullscreen ? "true" : "false");
  };
  commands["set_fullscreen"] = window_flag([](Window& w, bool on) { return w.set_fullscreen(on); });
  commands["set_resizable"] = window_flag([](Window& w, bool on) { return w.set_resizable(on); });
  commands["maximize"] = window_action([](Window& w) { return w.maximize(); });
  commands["minimize"] = window_action([](Window& w) { return w.minimize(); });
  commands["close"] = window_action([](Window& w) { return w.close(); });
  return std::make_shared<TablePlugin>("window", std::move(commands));
}

std::shared_ptr<Plugin> webview_plugin() {
  std::map<std::string, TablePlugin::Command, std::less<>> commands;
  commands["print"] = window_action([](Window& w) { return w.webview().print(); });
  commands["internal_toggle_devtools"] = window_action([](Window& w) { return w.webview().toggle_devtools(); });
  return std::make_shared<TablePlugin>("webview", std::move(commands));
}

// Lexical forms, without touching the file system.
std::string normalized(const std::filesystem::path& path) {
  // An empty path is treated as the current folder.
  if (path.empty()) return ".";
  // Example: "/a/./b//c/" normalizes lexically to "/a/b/c/", and the loop below strips the
  // trailing slash to "/a/b/c". A lone "/" is kept because the loop stops at one character.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

using PathFunction = std::function<Result<std::string>(App&, const CommandArgs&)>;

// The wrapped function returns text that is already JSON, and it is passed to resolve unchanged.
TablePlugin::Command path_command(PathFunction function) {
  return [function = std::move(function)](App& app, const std::string& name, InvokeCall& call) {
    auto args = args_of(name, call);
    if (!args) return;
    auto result = function(app, *args);
    if (!result.ok()) return call.responder.reject(result.error());
    call.responder.resolve(*result);
  };
}

// Only these four names are accepted; the error message lists them.
Result<std::filesystem::path> directory_named(App& app, const std::string& name) {
  if (name == "home") return app.home_dir();
  if (name == "data") return app.data_home();
  if (name == "appData") return app.app_data_dir();
  if (name == "download") return app.download_dir();
  return unexpected("unknown directory `" + name + "` (expected home, data, appData or download)");
}

std::shared_ptr<Plugin> path_plugin() {
  std::map<std::string, TablePlugin::Command, std::less<>> commands;
  commands["resolve_directory"] = path_command([](App& app, const CommandArgs& args) -> Result<std::string> {
    auto directory = args.string("directory");
    if (!directory.ok()) return unexpected(directory.error());
    auto sub = args.optional_string("path");
    if (!sub.ok()) return unexpected(sub.error());
    auto base = directory_named(app, *directory);
    if (!base.ok()) return unexpected(base.error());
    std::filesystem::path full = *base;
    // Without "path" the answer is the named folder itself.
    if (*sub) {
      std::filesystem::path relative(**sub);
      // A sub-path may not leave the named folder.
      if (relative.is_absolute() || normalized(relative).starts_with("..")) {
        return unexpected(std::string("the path must stay inside the directory"));
      }
      full /= relative;
    }
    // The joined result is normalized again, so the answer carries no "." parts or trailing slash.
    return json_string(normalized(full));
  });
  commands["resolve"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto paths = args.strings("paths");
    if (!paths.ok()) return unexpected(paths.error());
    std::error_code error;
    // The non-throwing overload: on failure it returns an empty path instead of throwing.
    std::filesystem::path full = std::filesystem::current_path(error);
    for (const auto& part : *paths) full /= part;  // an absolute part replaces what came before
    return json_string(normalized(full));
  });
  commands["normalize"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path.ok()) return unexpected(path.error());
    return json_string(normalized(*path));
  });
  // Unlike resolve, join starts from nothing. Example: "/a", "b", "../c" join to "/a/b/../c",
  // which normalizes to "/a/c".
  commands["join"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto paths = args.strings("paths");
    if (!paths.ok()) return unexpected(paths.error());
    std::filesystem::path full;
    for (const auto& part : *paths) full /= part;
    return json_string(normalized(full));
  });
  commands["dirname"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path.ok()) return unexpected(path.error());
    // Normalizing first drops a trailing slash, so "/a/b/" gives "/a". A bare name such as "a" has
    // an empty parent, and that is reported as an error.
    auto parent = std::filesystem::path(normalized(*path)).parent_path();
    if (parent.empty()) return unexpected("`" + *path + "` has no parent folder");
    return json_string(parent.string());
  });
  commands["extname"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path.ok()) return unexpected(path.error());
    auto extension = std::filesystem::path(*path).extension().string();
    // The standard extension keeps its dot, so a size below 2 covers both no extension and a name
    // ending in a lone dot. Example: "c.tar.gz" gives ".gz" and then "gz".
    if (extension.size() < 2) return unexpected("`" + *path + "` has no extension");
    return json_string(extension.substr(1));
  });
  commands["basename"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path.ok()) return unexpected(path.error());
    auto ext = args.optional_string("ext");
    if (!ext.ok()) return unexpected(ext.error());
    std::string name = std::filesystem::path(normalized(*path)).filename().string();
    // The suffix is cut only when the name is strictly longer than it. So "c.txt" with ".txt"
    // gives "c", while a name equal to ".txt" stays whole.
    if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
      name.resize(name.size() - (*ext)->size());
    }
    return json_string(name);
  });
  commands["is_absolute"] = path_command([](App&, const CommandArgs& args) -> Result<std::string> {
    auto path = args.string("path");
    if (!path.ok()) return unexpected(path.error());
    // A purely textual check for a leading slash, answered as a bare JSON boolean.
    return std::string(path->starts_with('/') ? "true" : "false");
  });
  return std::make_shared<TablePlugin>("path", std::move(commands));
}

}  // namespace

std::vector<std::shared_ptr<Plugin>> make_core_plugins() { return {window_plugin(), webview_plugin(), path_plugin()}; }

// Kept apart from make_core_plugins, so this group exists only when the application adds it.
std::shared_ptr<Plugin> make_shell_plugin() {
  std::map<std::string, TablePlugin::Command, std::less<>> commands;
  commands["open"] = [](App& app, const std::string& name, InvokeCall& call) {
    auto args = args_of(name, call);
    if (!args) return;
    auto target = args->string("path");
    if (!target.ok()) return call.responder.reject(target.error());
    auto parsed = url::Url::parse(*target);
    // A parse failure covers relative text such as "/relative/path", which has no scheme.
    if (!parsed) return call.responder.reject("Refusing to open `" + *target + "`: not an absolute address");
    const auto scheme = parsed->scheme();
    // Every other scheme is refused before the App is asked to open anything.
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
      return call.responder.reject("Refusing to open `" + *target +
                                   "`: only http, https, mailto and tel addresses are opened");
    }
    // The parsed address's href is passed on rather than the caller's raw text.
    answer(call, app.open_uri(parsed->href()));
  };
  return std::make_shared<TablePlugin>("shell", std::move(commands));
}

}  // namespace tovi::shell
