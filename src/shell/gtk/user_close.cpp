// A user's close of a window (the title bar's button, Alt+F4): the application hears of it first
// and may keep the window (hidden to the tray); a window that really closes asks its page first, as
// browsers do (its beforeunload), and closes only when the user leaves, or when the page had
// nothing to ask.
//
// The engine's own try-close waits only 50 ms for the page's web process and then closes without
// asking, also right after the user chose to stay. So its verdict (the view's "close") is not
// taken: the page's answer is a trivial script evaluated just after the close was asked for. The
// web process handles both in order, so that script answers only once the page has answered the
// close, its question (if it asked one, which the view's "script-dialog" brings here) included.
#include <chrono>
#include <memory>
#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "util/diagnostic.h"

namespace tovi::shell::gtk {
namespace {

// How long a page may take to answer a close before it counts as not answering at all; browsers
// close hung pages too. The question itself may stay open as long as the user likes.
constexpr std::chrono::seconds kPageAnswerDeadline{5};

// The engine's texts of its own leave-page question, in its translations.
constexpr const char* kEngineTextDomain = "WebKitGTK-4.1";

// One close of one window, for the answers that come back through the main loop.
struct CloseRef {
  std::weak_ptr<GtkWebWindow> window;
  unsigned number = 0;
};

}  // namespace

void GtkWebWindow::user_close_requested() {
  switch (user_close_) {
    case UserClose::asking_user:
      gtk_window_present(GTK_WINDOW(leave_dialog_.get()));
      return;
    case UserClose::asking_page:
      return;  // the page's answer, or its deadline, decides
    case UserClose::none:
    case UserClose::stayed:
      break;
  }
  if (app_.on_close_requested(shared_from_this())) return;
  ask_page_to_close();
}

void GtkWebWindow::ask_page_to_close() {
  const unsigned number = ++user_close_number_;
  user_close_ = UserClose::asking_page;
  webkit_web_view_try_close(view_);
  webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, nullptr, on_page_answer,
                                      new CloseRef{weak_from_this(), number});
  await_page_answer();
}

// Nothing of the script's value is kept: that it answered is all.
void GtkWebWindow::on_page_answer(GObject* view, GAsyncResult* result, gpointer close) {
  const std::unique_ptr<CloseRef> answered(static_cast<CloseRef*>(close));
  GErrorOut error;
  const GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  auto window = answered->window.lock();
  if (window && !window->closed_) window->page_answered(answered->number);
}

void GtkWebWindow::page_answered(unsigned close_number) {
  if (close_number != user_close_number_) return;  // an earlier close's, already decided
  switch (user_close_) {
    case UserClose::asking_page:  // no question came: the page had none to ask
      destroy_window();
      return;
    case UserClose::stayed:
      end_user_close();
      return;
    case UserClose::none:
    case UserClose::asking_user:
      return;
  }
}

void GtkWebWindow::page_did_not_answer() {
  switch (user_close_) {
    case UserClose::asking_page:
      util::print_diagnostic("The page of window " + label_ + " did not answer the close within " +
                             std::to_string(kPageAnswerDeadline.count()) + " seconds; closing it without asking");
      destroy_window();
      return;
    case UserClose::stayed:  // the user stays whatever the page does
      end_user_close();
      return;
    case UserClose::none:
    case UserClose::asking_user:
      return;
  }
}

// (Re)starts the wait for the page's answer to the current close. The wait ends with the close
// (end_user_close), so it never outlives the window.
void GtkWebWindow::await_page_answer() {
  page_answer_deadline_.start(kPageAnswerDeadline, [this] { page_did_not_answer(); });
}

// The engine's question, in a dialog of the window's own: its answer is then known here, whenever
// the page takes to hear it. Like the engine's, Return leaves, and Escape or closing the dialog
// stays.
void GtkWebWindow::ask_user_to_leave(WebKitScriptDialog* question) {
  page_answer_deadline_.cancel();
  user_close_ = UserClose::asking_user;
  leave_question_.reset(webkit_script_dialog_ref(question));
  const char* text = g_dgettext(kEngineTextDomain, "Are you sure you want to leave this page?");
  GtkWidget* dialog =
      gtk_message_dialog_new(window_.get(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), g_dgettext(kEngineTextDomain, "Stay on Page"), GTK_RESPONSE_CANCEL,
                         g_dgettext(kEngineTextDomain, "Leave Page"), GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  leave_dialog_.reset(GTK_WIDGET(g_object_ref(dialog)));
  leave_dialog_response_ = ScopedSignal(dialog, "response", G_CALLBACK(on_leave_question_response), this);
  gtk_window_present(GTK_WINDOW(dialog));
}

void GtkWebWindow::on_leave_question_response(GtkDialog*, gint response, gpointer self) {
  static_cast<GtkWebWindow*>(self)->user_answered(response == GTK_RESPONSE_ACCEPT);
}

void GtkWebWindow::user_answered(bool leave) {
  webkit_script_dialog_confirm_set_confirmed(leave_question_.get(), leave);
  end_user_close();
  if (leave) {
    destroy_window();
    return;
  }
  // The engine may still report a close until the page has answered this one.
  user_close_ = UserClose::stayed;
  await_page_answer();
}

// Ends the current close: the wait stops, and a question still open is answered "stay".
void GtkWebWindow::end_user_close() {
  user_close_ = UserClose::none;
  page_answer_deadline_.cancel();
  if (leave_question_) webkit_script_dialog_close(leave_question_.get());
  leave_question_.reset();
  leave_dialog_response_.disconnect();
  if (leave_dialog_) gtk_widget_destroy(leave_dialog_.get());
  leave_dialog_.reset();
}

}  // namespace tovi::shell::gtk
