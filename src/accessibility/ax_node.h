#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl {

// One element's role, as used to describe an element and its ancestors.
struct RoleInfo {
  std::string role;
  std::optional<std::string> subrole{};

  friend bool operator==(const RoleInfo&, const RoleInfo&) = default;
};

// One element of a window snapshot; the root owns the whole tree by value. Every member has an
// initializer, so designated initializers may leave any of them out.
struct AXNode {
  // Position in the snapshot's element list: depth-first pre-order from 0 at the root.
  int64_t handle = 0;
  std::string role{};
  std::optional<std::string> subrole{};
  std::optional<std::string> title{};
  std::optional<std::string> description{};
  // Never holds a password field's text: the reader drops it.
  std::optional<std::string> value{};
  std::optional<std::string> placeholder{};
  bool enabled = true;
  bool focused = false;
  bool selected = false;
  // Only rows and disclosure triangles report it.
  std::optional<bool> expanded{};
  std::vector<AXNode> children{};

  friend bool operator==(const AXNode&, const AXNode&) = default;
};

}  // namespace quorl
