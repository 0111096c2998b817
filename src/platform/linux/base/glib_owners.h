#pragma once

// Owners of GLib's reference-counted and allocated objects: a GObject (a bus connection, a
// pixbuf), a main context, a string GLib allocated, a GVariant, and the GError a call may set.

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace quorl {

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GMainContextDeleter {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextDeleter>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Holds one full reference: a reply, a child value. A new variant (g_variant_new) is taken
// through sinkVariant.
struct GVariantDeleter {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

// Takes ownership of a variant, sinking it when it is floating (new), so that a call it is passed
// to (g_dbus_connection_call) takes a reference of its own instead of taking ours.
inline GVariantPtr sinkVariant(GVariant* variant) {
  return GVariantPtr(variant ? g_variant_take_ref(variant) : nullptr);
}

// A child of a tuple or array.
inline GVariantPtr childValue(GVariant* container, gsize index) {
  return GVariantPtr(g_variant_get_child_value(container, index));
}

// The GError a call sets through its `GError**` argument, freed with its owner.
class GErrorOut {
 public:
  GErrorOut() = default;
  ~GErrorOut() { reset(); }
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;

  // The argument to pass; an error set by an earlier call is freed first.
  GError** out() {
    reset();
    return &error_;
  }
  GError* get() const { return error_; }
  GError* operator->() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }

 private:
  void reset() { g_clear_error(&error_); }

  GError* error_ = nullptr;
};

}  // namespace quorl
