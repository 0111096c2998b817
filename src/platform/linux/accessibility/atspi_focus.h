#pragma once

// Where the keyboard focus is inside an application, found as screen readers find it: from the
// focus events the applications send on the accessibility bus, and by a search of the window only
// where no event names it. A search alone misses it in Firefox and Chromium (their caches hold no
// page content), in Qt (its cache is empty) and in GTK 4 (whose elements are never "showing").

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/linux/accessibility/atspi_bus.h"
#include "platform/linux/accessibility/atspi_facts.h"

namespace quorl {

// The focus events of every application, kept per application: the element each one last said
// took the focus.
class FocusEvents {
 public:
  // Takes one signal of `focusEvents()`.
  void take(const BusSignal& signal);
  // The element the application last said took the focus, unless it said since that the element
  // lost it. Only a hint: the element's state says whether it still has the focus.
  std::optional<AtspiRef> lastFocused(const std::string& bus) const;
  // Takes an element a search found focused as if its application had announced it, so that the
  // next question only checks its state (a search of LibreOffice Writer takes about a second).
  void found(const AtspiRef& ref) { focused_[ref.bus] = ref.path; }
  void clear() { focused_.clear(); }

 private:
  // Object path by bus name.
  std::unordered_map<std::string, std::string> focused_;
};

// The focused element inside `window`: the deepest element whose state says "focused", looked for
// in the application's cache and, where the cache names none, in a walk of the window. Absent
// when none is found or the application does not answer.
std::optional<AtspiRef> searchFocus(AtspiFacts& facts, const AtspiRef& window);

// Whether `node`, which its application announced took the focus, is a menu or a menu item of the
// open pop-up menu in `activeWindow`, the application's active window. GTK 3 (3.24) menus and
// their items announce that they take the focus, yet never list "focused" among their states:
// while the pop-up is the active window, its menu has the keys (it grabbed them).
bool inOpenPopUpMenu(AtspiFacts& facts, NodeFacts& node, const AtspiRef& activeWindow);

}  // namespace quorl
