#pragma once

// The only reader of the accessibility tree. It reads a window into an AXNode snapshot within
// node and depth limits, keeps the live elements behind the refs of the last outline and turns a
// ref back into a live element only while that element still has the role it was read with.
//
// One instance lives as long as the process and is used from the request queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accessibility/outline.h"
#include "platform/platform.h"
#include "protocol/cancellation.h"
#include "protocol/helper_error.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl {

// The error of a ref that no longer names what the outline showed: "[ref=N] <problem>: read the
// window again".
HelperError staleRef(int64_t ref, std::string_view problem);

class AXReader {
 public:
  // Creates the system-wide element and gives it the 1.5 s messaging time-out, the default of
  // every accessibility call the process makes. The running applications name the
  // application of an inspected element.
  AXReader(Accessibility& accessibility, RunningApplications& applications);
  AXReader(const AXReader&) = delete;
  AXReader& operator=(const AXReader&) = delete;

  const Element& systemWide() const { return systemWide_; }

  // The snapshot of `root`: at most caps.maxNodes elements in pre-order, none deeper than
  // caps.maxDepth. It becomes the pending one. Throws the cancellation error, leaving the reader
  // unchanged.
  AXNode tree(const Element& root, const OutlineCaps& caps, const Cancellation& cancel);
  // Makes the pending snapshot's elements and the given refs the current ones; without a pending
  // snapshot it does nothing.
  void adopt(const std::map<int64_t, int64_t>& refs);
  // Empties the current elements, roles and refs ("forget"); the pending snapshot stays.
  void forget();
  // The live element of a ref; throws HelperError stale_ref.
  Element element(int64_t ref);

  // The element with keyboard focus: empty when none; absent when it cannot be told (the
  // application in front has an accessibility tree but does not say, or does not answer).
  std::optional<Element> focus();
  // The element with keyboard focus; empty when none or when it cannot be told.
  Element focused();
  // Text as is, a number as its decimal text; absent for anything else.
  std::optional<std::string> string(const Element& element, std::string_view attribute);
  // A boolean, or a number (non-zero is true); absent for anything else.
  std::optional<bool> boolean(const Element& element, std::string_view attribute);
  // The children to read: tables, outlines and lists give only their visible rows or children.
  std::vector<Element> children(const Element& element, std::string_view role);
  std::optional<Rect> frame(const Element& element);
  // The element's role and its ancestors', nearest first, at most `max` entries.
  std::vector<RoleInfo> chain(const Element& element, int64_t max);
  // `element` is `other` or one of its descendants up to max - 1 levels down.
  bool isWithin(const Element& element, const Element& other, int64_t max);
  // The process's focused, else main, else first window; empty when none.
  Element window(int32_t pid);
  // {"kind", "role", "secure", "subrole"?, "name"?, "frame"?, "app"?}.
  JSON inspect(const Element& element);

 private:
  struct Snapshot {
    std::vector<Element> elements;
    std::vector<std::string> roles;
  };
  struct TreeRead;

  Accessibility& accessibility_;
  RunningApplications& applications_;
  Element systemWide_;
  // The adopted snapshot: the element whose handle is i is elements[i], read with roles[i].
  Snapshot current_;
  std::map<int64_t, int64_t> refs_;
  std::optional<Snapshot> pending_;
};

}  // namespace quorl
