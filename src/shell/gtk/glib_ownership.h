// The one way the backend owns GLib and GObject resources: a pointer that gives back what it
// holds when it goes (a reference, g_free'd memory, a GError, a boxed value), an out-parameter
// that owns what a C call hands back through it, a signal connection that ends with its owner, and
// a timeout that ends with its owner.
#pragma once

#include <glib-object.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tovi::shell::gtk {

// Gives a resource back with `Free`: g_object_unref, g_free, g_error_free, a boxed type's unref.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* resource) const {
    Free(resource);
  }
};

// Owns one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;
// Owns memory or a boxed value that `Free` gives back.
template <class T, auto Free>
using GOwned = std::unique_ptr<T, FreeWith<Free>>;
using GCharsPtr = GOwned<char, g_free>;
using GBytesPtr = GOwned<GBytes, g_bytes_unref>;

// A reference of its own to an object someone else holds.
template <class T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// A reference that copies share, for an object handed through the shell interface as a
// shared_ptr.
template <class T>
std::shared_ptr<T> share_object(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), FreeWith<g_object_unref>{});
}

// Owns what a C call returns through an out-parameter: `call(..., error.out())`.
template <class T, auto Free>
class GOut {
 public:
  GOut() = default;
  GOut(const GOut&) = delete;
  GOut& operator=(const GOut&) = delete;
  ~GOut() { reset(); }

  T** out() {
    reset();
    return &held_;
  }
  T* get() const { return held_; }
  T* operator->() const { return held_; }
  explicit operator bool() const { return held_ != nullptr; }

 private:
  void reset() {
    if (held_) Free(held_);
    held_ = nullptr;
  }
  T* held_ = nullptr;
};
using GErrorOut = GOut<GError, g_error_free>;
using GCharsOut = GOut<char, g_free>;

// The error's message, or `otherwise` when the call set none.
inline std::string message_or(const GErrorOut& error, const char* otherwise) {
  return error ? error->message : otherwise;
}

// One signal handler, disconnected when this goes. An instance finalised first ends the
// connection itself, and this then has nothing to do. A receiver keeps the connections that pass
// it as their data, so no handler outlives it.
class ScopedSignal {
 public:
  ScopedSignal() = default;
  ScopedSignal(gpointer instance, const char* detailed_signal, GCallback handler, gpointer receiver)
      : link_(std::make_unique<Link>()) {
    link_->instance = G_OBJECT(instance);
    link_->id = g_signal_connect(instance, detailed_signal, handler, receiver);
    g_object_add_weak_pointer(link_->instance, reinterpret_cast<gpointer*>(&link_->instance));
  }
  ScopedSignal(ScopedSignal&&) noexcept = default;
  ScopedSignal& operator=(ScopedSignal&& other) noexcept {
    if (this != &other) {
      disconnect();
      link_ = std::move(other.link_);
    }
    return *this;
  }
  ~ScopedSignal() { disconnect(); }

  void disconnect() {
    if (!link_) return;
    if (link_->instance) {
      g_signal_handler_disconnect(link_->instance, link_->id);
      g_object_remove_weak_pointer(link_->instance, reinterpret_cast<gpointer*>(&link_->instance));
    }
    link_.reset();
  }

 private:
  // On the heap, so that the weak pointer GLib clears stays put when the connection moves.
  struct Link {
    GObject* instance = nullptr;
    gulong id = 0;
  };
  std::unique_ptr<Link> link_;
};

// One job due after a delay on the main context, dropped when another is started in its place,
// when it is cancelled, or when this goes. Main thread only.
class ScopedTimeout {
 public:
  ScopedTimeout() = default;
  ScopedTimeout(const ScopedTimeout&) = delete;
  ScopedTimeout& operator=(const ScopedTimeout&) = delete;
  ~ScopedTimeout() { cancel(); }

  void start(std::chrono::milliseconds delay, std::function<void()> job) {
    cancel();
    id_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &ScopedTimeout::run,
                             new Due{this, std::move(job)}, &ScopedTimeout::release);
  }
  void cancel() {
    if (id_ != 0) g_source_remove(id_);
    id_ = 0;
  }

 private:
  struct Due {
    ScopedTimeout* owner;
    std::function<void()> job;
  };
  static gboolean run(gpointer data) {
    auto& due = *static_cast<Due*>(data);
    due.owner->id_ = 0;
    due.job();
    return G_SOURCE_REMOVE;
  }
  static void release(gpointer data) { delete static_cast<Due*>(data); }

  guint id_ = 0;
};

}  // namespace tovi::shell::gtk
