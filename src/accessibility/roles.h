#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "accessibility/ax_node.h"

namespace quorl {

// The role vocabulary. Kinds and words are views of constant text that lives for the whole
// program. Control kinds: "button", "link", "tab", "toggle", "row", "text_field",
// "menu_opener", "menu_item", "other".

using RoleSet = std::unordered_set<std::string_view>;

// Ancestor roles at which classify stops looking upward.
const RoleSet& boundaryRoles();
// Roles left out of both renderings together with everything below them.
const RoleSet& skippedRoles();
// Roles that get an outline line only when they have a display name.
const RoleSet& nameOnlyRoles();

// What kind of control an element is; absent for roles that are not controls.
std::optional<std::string_view> controlKind(std::string_view role, std::optional<std::string_view> subrole);

// The words that name the node's role in the outline; absent for roles the outline does not show.
std::optional<std::string_view> roleWords(const AXNode& node);

// The control kind of an element judged with its ancestors: chain[0] is the element, then its
// parent and so on. The nearest kinded entry among the first seven wins; an ancestor with a
// boundary role ends the search. "other" when nothing decides.
std::string_view classify(std::span<const RoleInfo> chain);

// A password field: subrole "AXSecureTextField", whatever the role.
bool isSecureField(std::string_view role, std::optional<std::string_view> subrole);

// The cleaned title, else the cleaned description, else (static text and headings only) the
// cleaned value; "" when none of them has any printable text.
std::string displayName(const AXNode& node);

}  // namespace quorl
