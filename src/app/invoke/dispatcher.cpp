/*
 * Maps an invoke call's command name to a Command and runs its handler, answering through the
 * call's Responder. download_file and update_theme_mode are moved into an executor task and parse
 * their own arguments there. The other eight parse the argument object first, on the calling
 * thread, so a malformed object is rejected before any command runs. Each handler rejects with the
 * first failing getter's error text; otherwise it passes the values to the command function and
 * answers with the resulting Status.
 */
#include "app/invoke/dispatcher.h"

#include <string_view>
#include <utility>

#include "app/invoke/argument_records.h"
#include "app/invoke/badge_commands.h"
#include "shell/command_args.h"
#include "app/invoke/download_task.h"
#include "app/invoke/web_view_commands.h"
#include "app/notification/notification_commands.h"

namespace tovi::app {

namespace {

// Success resolves with null; failure rejects with the status's text.
void answer(shell::Responder& responder, const Status<>& status) {
  if (status.ok()) {
    responder.resolve_null();
  } else {
    responder.reject(status.error());
  }
}

// Reads `params` with the record's reader, the reader's message becoming the argument error.
template <class Record>
Result<Record> read_params(const shell::CommandArgs& args, Result<Record> (*read)(std::string_view)) {
  // A missing `params` already comes back as a complete argument error; only the record reader's
  // bare message is wrapped with invalid.
  auto raw = args.raw("params");
  if (!raw.ok()) return unexpected(std::move(raw).error());
  auto record = read(*raw);
  // e.g. `["n","t","b"]` is rejected as an invalid `params` whose reason is "invalid length 3,
  // expected struct NotificationParams with 4 elements".
  if (!record.ok()) return unexpected(args.invalid("params", record.error()));
  return record;
}

void run_send_notification(shell::App& app, const shell::CommandArgs& args, shell::Responder& responder) {
  auto params = read_params(args, read_notification_params);
  if (!params.ok()) return responder.reject(params.error());
  // The responder is copied into the callback, so this call is answered later, when
  // send_notification reports its outcome.
  send_notification(app, *params, [responder](Result<NotificationOutcome> outcome) mutable {
    if (!outcome.ok()) return responder.reject(outcome.error());
    responder.resolve(write_notification_outcome(*outcome));
  });
}

void run_close_notification(const shell::CommandArgs& args, shell::Responder& responder) {
  auto id = args.string("id");
  if (!id.ok()) return responder.reject(id.error());
  answer(responder, close_notification(*id));
}

void run_set_dock_badge(shell::App& app, const shell::CommandArgs& args, shell::Responder& responder) {
  auto count = args.optional_i64("count");
  if (!count.ok()) return responder.reject(count.error());
  answer(responder, set_dock_badge(app, *count));
}

void run_set_dock_badge_label(shell::App& app, const shell::CommandArgs& args, shell::Responder& responder) {
  auto label = args.optional_string("label");
  if (!label.ok()) return responder.reject(label.error());
  answer(responder, set_dock_badge_label(app, *label));
}

void run_set_zoom(shell::Window& window, const shell::CommandArgs& args, shell::Responder& responder) {
  auto percent = args.f64("percent");
  if (!percent.ok()) return responder.reject(percent.error());
  answer(responder, set_zoom(window, *percent));
}

void run_webview_navigate(shell::Window& window, const shell::CommandArgs& args, shell::Responder& responder) {
  auto action = args.string("action");
  if (!action.ok()) return responder.reject(action.error());
  answer(responder, webview_navigate(window, *action));
}

void run_update_theme_mode(shell::App& app, const shell::InvokeCall& call) {
  // Copied out because the call is const inside the non-mutable task lambda.
  shell::Responder responder = call.responder;
  auto args = shell::CommandArgs::parse(call.args, call.command);
  if (!args.ok()) return responder.reject(args.error());
  auto mode = args->string("mode");
  if (!mode.ok()) return responder.reject(mode.error());
  // update_theme_mode returns nothing, so once `mode` reads, the call always resolves with null.
  update_theme_mode(app, *mode);
  responder.resolve_null();
}

void run_download_file(shell::App& app, const shell::InvokeCall& call) {
  shell::Responder responder = call.responder;
  auto args = shell::CommandArgs::parse(call.args, call.command);
  if (!args.ok()) return responder.reject(args.error());
  auto params = read_params(*args, read_download_file_params);
  if (!params.ok()) return responder.reject(params.error());
  // start_download takes the responder and answers it later; this function returns with the call
  // still unanswered.
  start_download(app, call.window, std::move(params).value(), responder);
}

enum class Command {
  DownloadFile,
  SendNotification,
  CloseNotification,
  IncrementDockBadge,
  SetDockBadge,
  SetDockBadgeLabel,
  ClearDockBadge,
  UpdateThemeMode,
  SetZoom,
  WebviewNavigate,
};

// A linear byte-for-byte search over the ten names.
std::optional<Command> match_command(std::string_view name) {
  static constexpr std::pair<std::string_view, Command> kCommands[] = {
      {"download_file", Command::DownloadFile},
      {"send_notification", Command::SendNotification},
      {"close_notification", Command::CloseNotification},
      {"increment_dock_badge", Command::IncrementDockBadge},
      {"set_dock_badge", Command::SetDockBadge},
      {"set_dock_badge_label", Command::SetDockBadgeLabel},
      {"clear_dock_badge", Command::ClearDockBadge},
      {"update_theme_mode", Command::UpdateThemeMode},
      {"set_zoom", Command::SetZoom},
      {"webview_navigate", Command::WebviewNavigate},
  };
  for (const auto& [key, command] : kCommands) {
    if (key == name) return command;
  }
  return std::nullopt;
}

}  // namespace

bool dispatch_command(shell::App& app, shell::InvokeCall& call) {
  const auto command = match_command(call.command);
  // An unknown name leaves the call untouched and unmoved for the caller.
  if (!command) return false;

  // The two task commands read their arguments in the task; nobody waits for it.
  if (*command == Command::DownloadFile) {
    // The call is moved into the task, leaving the caller's copy moved-from; app is captured by
    // reference and must outlive the task.
    app.executor().spawn([&app, call = std::move(call)] { run_download_file(app, call); });
    return true;
  }
  if (*command == Command::UpdateThemeMode) {
    app.executor().spawn([&app, call = std::move(call)] { run_update_theme_mode(app, call); });
    return true;
  }

  // On this path the call is not moved; the responder is used in place.
  shell::Responder& responder = call.responder;
  auto args = shell::CommandArgs::parse(call.args, call.command);
  if (!args.ok()) {
    responder.reject(args.error());
    return true;
  }
  switch (*command) {
    case Command::SendNotification:
      run_send_notification(app, *args, responder);
      break;
    case Command::CloseNotification:
      run_close_notification(*args, responder);
      break;
    case Command::IncrementDockBadge:
      answer(responder, increment_dock_badge(app));
      break;
    case Command::SetDockBadge:
      run_set_dock_badge(app, *args, responder);
      break;
    case Command::SetDockBadgeLabel:
      run_set_dock_badge_label(app, *args, responder);
      break;
    case Command::ClearDockBadge:
      answer(responder, clear_dock_badge(app));
      break;
    case Command::SetZoom:
      // The zoom and navigation commands act on the calling window, not on the main window.
      run_set_zoom(*call.window, *args, responder);
      break;
    case Command::WebviewNavigate:
      run_webview_navigate(*call.window, *args, responder);
      break;
    // Unreachable, since both commands returned above; listed so the switch covers every
    // enumerator.
    case Command::DownloadFile:
    case Command::UpdateThemeMode:
      break;
  }
  return true;
}

}  // namespace tovi::app
