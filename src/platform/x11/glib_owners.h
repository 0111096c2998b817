#pragma once

// Owners of GLib's reference-counted and allocated objects: a GObject (a bus connection, a
// pixbuf), a GError, a GVariant.

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace quorl {

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GVariantDeleter {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

}  // namespace quorl
