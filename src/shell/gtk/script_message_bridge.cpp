// The invoke bridge's native end: the page's request arrives from the isolated world of the top
// frame, as one string (see invoke_message.h), and its answer goes back through the engine's reply.
#include <memory>
#include <string>

#include "json/writer.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/invoke_message.h"

namespace tovi::shell::gtk {
namespace {

// Every answer goes back as text, through the reply's error message, which needs no JavaScript
// value: a value can only be made in a JavaScript context of the engine's, and the engine drops
// and remakes the one it reads messages in after some idle seconds, so a context kept for a late
// answer may be gone by then (making or letting go of a value in it crashes the engine). The
// text is a JSON string literal, so a NUL or a broken UTF-8 sequence in it cannot cut or void it;
// the bridge's world reads it back (see bridge_scripts.cpp).
void return_text(WebKitScriptMessageReply* reply, const std::string& text) {
  std::string literal;
  json::append_string(literal, text);
  webkit_script_message_reply_return_error_message(reply, literal.c_str());
}

// A responder that answers through `reply`, holding nothing of the engine's but the reply. The
// reply is used and let go on the main thread only, while the last copy of a responder may go on
// any thread: it is let go there.
Responder responder_for(WebKitScriptMessageReply* reply, GlibExecutor& executor) {
  std::shared_ptr<WebKitScriptMessageReply> pending(
      webkit_script_message_reply_ref(reply), [&executor](WebKitScriptMessageReply* done) {
        if (executor.on_main_thread()) {
          webkit_script_message_reply_unref(done);
        } else {
          executor.post_to_main([owned = std::shared_ptr<WebKitScriptMessageReply>(done, FreeWith<webkit_script_message_reply_unref>{})] {});
        }
      });
  return Responder([pending, &executor](bool ok, std::string payload) {
    auto deliver = [pending, text = (ok ? "1" : "0") + payload] { return_text(pending.get(), text); };
    if (executor.on_main_thread()) {
      deliver();
    } else {
      executor.post_to_main(std::move(deliver));
    }
  });
}

// The message's text, copied out of the engine only when it is within the size limit; the
// refusal text otherwise.
Result<std::string> message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return unexpected(std::string(kMalformedInvokeMessage));
  const GObjectPtr<JSCValue> length(jsc_value_object_get_property(message, "length"));
  const double units = jsc_value_is_number(length.get()) ? jsc_value_to_double(length.get()) : 0;
  if (units > static_cast<double>(kMaxInvokeMessage)) return unexpected(message_too_long_error());
  const GBytesPtr bytes(jsc_value_to_string_as_bytes(message));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data ? data : "", size);
}

}  // namespace

// The page's address is the engine's; the isolated world's own view of it must agree (a
// navigation may be under way), and the frame must be the top one.
gboolean GtkWebWindow::on_script_message_with_reply_received(WebKitUserContentManager* manager, JSCValue* message,
                                                             WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  auto text = message_text(message);
  if (!text.ok()) {
    return_text(reply, "0" + text.error());
    return TRUE;
  }
  auto parsed = read_invoke_message(*text);
  if (!parsed.ok()) {
    return_text(reply, "0" + parsed.error());
    return TRUE;
  }
  InvokeCall call;
  call.command = std::string(parsed->command);
  call.args = std::string(parsed->args);

  // A pop-up shares its opener's content manager (the engine ties them together), so the message
  // may come from any web view of that family: the caller is the one whose address, as the engine
  // reports it, is exactly the calling document's (so a navigation under way cannot lend a call
  // another page's grants). None or several: nobody can be told apart, refuse.
  auto caller = window->app_.caller_of(manager, parsed->address);
  CallSource source;
  source.label = caller ? caller->label_ : window->label_;
  const char* engine_uri = caller ? webkit_web_view_get_uri(caller->view_) : nullptr;
  source.page_url = engine_uri ? engine_uri : "";
  source.main_frame = caller && parsed->main_frame;
  call.window = caller;
  call.responder = responder_for(reply, window->executor_);
  window->app_.on_invoke(std::move(call), source);
  return TRUE;
}

}  // namespace tovi::shell::gtk
