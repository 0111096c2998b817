#pragma once

// The readers of the shapes AT-SPI answers in, one per shape, for every reply and cache item that
// holds one: state sets, interface lists and object references.

#include <glib.h>

#include <cstdint>
#include <vector>

#include "platform/linux/accessibility/atspi_bus.h"

namespace quorl {

// The AT-SPI interfaces the backend uses, as bits.
namespace atspi_interface {
inline constexpr uint32_t action = 1, component = 2, text = 4, value = 8;
}

// A state set "au": its first two words as one set of bits (see atspi_state).
uint64_t statesFrom(GVariant* stateSet);
// An interface list "as": the interfaces among them the backend uses.
uint32_t interfacesFrom(GVariant* names);
// An object reference "(so)".
AtspiRef refFrom(GVariant* reference);
// A list of object references "a(so)".
std::vector<AtspiRef> refsFrom(GVariant* references);

}  // namespace quorl
