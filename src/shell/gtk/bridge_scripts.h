// The page side of the invoke bridge, in two scripts for the main frame only:
//  - the isolated-world script, which alone can reach the native message handler; it hears
//    requests as DOM events on the top window (a cross-origin subframe cannot dispatch there) and
//    adds what the engine says about the frame;
//  - the page object `window.__TOVI__` in the page's own world: `invoke(command, args)` returning a
//    promise (resolved with the JSON answer, rejected with a text) and
//    `window.getCurrentWindow()` (isFullscreen, setFullscreen, startDragging). Which window a
//    call comes from is the engine's to say, so the page object carries no label.
#pragma once

#include <string>
#include <string_view>

namespace tovi::shell::gtk {

// The name of the isolated script world and of the message handler registered in it.
inline constexpr const char* kBridgeWorld = "tovi-bridge";
inline constexpr const char* kBridgeHandler = "tovi";

std::string bridge_world_script();
std::string page_object_script();

}  // namespace tovi::shell::gtk
