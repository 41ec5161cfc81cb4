/*
 * Implements the opener plugin, which answers only the "open_url" command. It checks that the
 * argument parses as a URL with an http, https, mailto or tel scheme, then passes that URL's href
 * to the app's open_uri. When asked, it also adds a page script that sends new-window link clicks
 * to the same command. The script's scheme list and openable name the same four schemes, so change
 * them together; the script only filters, and on_invoke makes the final check.
 */
#include "shell/desktop/opener_plugin.h"

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/command_args.h"
#include "url/url.h"

namespace tovi::shell::desktop {
namespace {

// Hands link clicks that would leave the page (a "_blank" target, or Ctrl or Shift held) to the
// plugin's open_url, unless the page has already dealt with the click.
constexpr const char* kLinkHandlerScript = R"JS((function () {
  if (window.__TOVI_OPENER_LINKS__) return;
  window.__TOVI_OPENER_LINKS__ = true;
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName === 'A') { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href); } catch (e) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    var page = window.__TOVI__;
    var invoke = page && typeof page.invoke === 'function' ? page.invoke : null;
    if (!invoke) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: link.href }).catch(function () {});
  });
})();)JS";

bool openable(const url::Url& address) {
  const auto scheme = address.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

class OpenerPlugin : public Plugin {
 public:
  explicit OpenerPlugin(bool page_link_handler) : page_link_handler_(page_link_handler) {}

  std::string_view name() const override { return kOpenerPluginName; }

  std::vector<std::string> page_scripts() const override {
    // Without the handler no script is added, but pages can still invoke open_url directly.
    if (!page_link_handler_) return {};
    return {kLinkHandlerScript};
  }

  // For any other command it returns false and leaves the call unanswered. For open_url it returns
  // true, and every path has resolved or rejected the call.
  bool on_invoke(App& app, std::string_view command, InvokeCall& call) override {
    if (command != "open_url") return false;
    auto args = CommandArgs::parse(call.args, call.command);
    if (!args.ok()) {
      call.responder.reject(args.error());
      return true;
    }
    auto target = args->string("url");
    if (!target.ok()) {
      call.responder.reject(target.error());
      return true;
    }
    auto address = url::Url::parse(*target);
    // A string that does not parse and an address with another scheme, such as file:, get the same
    // refusal, which quotes the string as it was received.
    if (!address || !openable(*address)) {
      call.responder.reject("Refusing to open `" + *target + "`: only http, https, mailto and tel addresses are opened");
      return true;
    }
    // The parsed address's href is opened rather than the raw string, so what opens is what was
    // checked.
    if (auto opened = app.open_uri(address->href()); !opened.ok()) {
      call.responder.reject(opened.error());
    } else {
      call.responder.resolve_null();
    }
    return true;
  }

 private:
  const bool page_link_handler_;
};

}  // namespace

std::shared_ptr<Plugin> make_opener_plugin(bool page_link_handler) {
  return std::make_shared<OpenerPlugin>(page_link_handler);
}

}  // namespace tovi::shell::desktop
