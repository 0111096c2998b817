#include "platform/linux/accessibility/atspi_replies.h"

#include <string_view>

#include "platform/linux/base/glib_owners.h"

namespace quorl {
namespace {

uint32_t interfaceBit(std::string_view name) {
  if (name == ATSPI_DBUS_INTERFACE_ACTION) return atspi_interface::action;
  if (name == ATSPI_DBUS_INTERFACE_COMPONENT) return atspi_interface::component;
  if (name == ATSPI_DBUS_INTERFACE_TEXT) return atspi_interface::text;
  if (name == ATSPI_DBUS_INTERFACE_VALUE) return atspi_interface::value;
  return 0;
}

}  // namespace

// Each reads its value child by child rather than through g_variant_get's format strings, which
// cost twice the time on the 30 000 values of an application's cache of 3000 elements.

uint64_t statesFrom(GVariant* stateSet) {
  gsize count = 0;
  const auto* words = static_cast<const guint32*>(g_variant_get_fixed_array(stateSet, &count, sizeof(guint32)));
  uint64_t states = 0;
  for (gsize index = 0; index < count && index < 2; ++index) states |= uint64_t{words[index]} << (32 * index);
  return states;
}

uint32_t interfacesFrom(GVariant* names) {
  uint32_t interfaces = 0;
  for (gsize index = 0, count = g_variant_n_children(names); index < count; ++index) {
    interfaces |= interfaceBit(g_variant_get_string(childValue(names, index).get(), nullptr));
  }
  return interfaces;
}

AtspiRef refFrom(GVariant* reference) {
  return AtspiRef{g_variant_get_string(childValue(reference, 0).get(), nullptr),
                  g_variant_get_string(childValue(reference, 1).get(), nullptr)};
}

std::vector<AtspiRef> refsFrom(GVariant* references) {
  std::vector<AtspiRef> refs;
  const gsize count = g_variant_n_children(references);
  refs.reserve(count);
  for (gsize index = 0; index < count; ++index) refs.push_back(refFrom(childValue(references, index).get()));
  return refs;
}

}  // namespace quorl
