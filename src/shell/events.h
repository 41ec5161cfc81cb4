// What the shell reports to the application's handlers and hooks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tovi::shell {

class Window;

enum class RunEventKind {
  Ready,          // after the setup hook succeeded
  // The last window went away, exit() was called, or the session asked the process to end (SIGTERM,
  // SIGINT or SIGHUP, which end it with 0).
  ExitRequested,
  // The loop has ended; clean-up follows the handler. Once the handlers have run, a termination
  // signal ends the process at once.
  Exit,
};

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  // For ExitRequested and Exit: the code the process will end with.
  int exit_code = 0;
};

enum class WindowEventKind { CloseRequested, Destroyed, Moved, Resized, Focused, Unfocused };

// A close request may be prevented; the window then stays open.
class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  void prevent_close() { prevented_ = true; }
  bool close_prevented() const { return prevented_; }

 private:
  WindowEventKind kind_;
  bool prevented_ = false;
};

enum class PageLoadPhase { Started, Finished };

struct PageLoadEvent {
  std::string url;
  PageLoadPhase phase = PageLoadPhase::Started;
  // For Finished: the load ended in a network error (the page shown is the engine's error page).
  // A load the user stopped, or one that became a download, is not a failure.
  bool failed = false;
  // For Finished: the HTTP status of the page's response; 0 without one.
  int http_status = 0;
};

// A download the engine starts by itself. For Requested the hook may replace `destination`.
struct DownloadRequested {
  std::string url;
  std::filesystem::path destination;
  // Set by a hook that created the destination file for this download, so that no one else can
  // take its name: the engine then writes over that file, and the file is removed again when the
  // download does not succeed.
  bool reserved = false;
};

struct DownloadFinished {
  std::string url;
  std::optional<std::filesystem::path> path;
  bool success = false;
};

using DownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

struct MenuEvent {
  std::string id;
};

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Pressed, Released };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Released;
};

}  // namespace tovi::shell
