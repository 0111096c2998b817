#include "guard/guard.h"

#include "input/keys.h"

namespace quorl {

JSON AppRef::json() const { return JSON::object({{"bundleId", bundleId}, {"name", name}}); }

const std::set<std::string, std::less<>>& safeKinds() {
  static const std::set<std::string, std::less<>> kinds{"link", "tab", "row", "toggle", "text_field", "menu_opener"};
  return kinds;
}

// The fixed records are built once (function-local statics: thread-safe initialisation) and handed
// out by value, so no caller can change what the next one gets.
namespace Refusal {

JSON noApp() {
  static const JSON record = JSON::object({{"code", "no_app"}});
  return record;
}

JSON appInTheWay(const std::optional<AppRef>& app) {
  JSON record = JSON::object({{"code", "app_in_the_way"}});
  if (app) record.set("app", app->json());
  return record;
}

JSON secureField() {
  static const JSON record = JSON::object({{"code", "secure_field"}});
  return record;
}

JSON needsApprovalAtAction() {
  static const JSON record = JSON::object({{"code", "needs_approval"}, {"stage", "at_action"}});
  return record;
}

JSON screenLocked() {
  static const JSON record = JSON::object({{"code", "screen_locked"}});
  return record;
}

JSON permissionMissing(std::string_view permission) {
  return JSON::object({{"code", "permission_missing"}, {"permission", permission}});
}

}  // namespace Refusal

namespace {

bool isAllowed(const AppRef& app, const AllowedSet& allowed) { return allowed.contains(app.bundleId); }

}  // namespace

std::optional<JSON> guardInput(const InputKind& kind, const GuardFacts& facts, const AllowedSet& allowed) {
  if (allowed.empty()) return Refusal::noApp();
  if (!facts.front) return Refusal::appInTheWay(std::nullopt);
  if (!isAllowed(*facts.front, allowed)) return Refusal::appInTheWay(facts.front);

  // A pointer event lands wherever the pointer is, whatever has the keyboard focus.
  if (std::holds_alternative<InputKind::Pointer>(kind.value())) {
    if (!facts.windowUnderPoint || !facts.underPoint) return Refusal::appInTheWay(std::nullopt);
    if (!isAllowed(*facts.underPoint, allowed)) return Refusal::appInTheWay(facts.underPoint);
    return std::nullopt;
  }

  // Text and key presses go to the focused element; where none is focused, or the application has no
  // accessibility tree, the front-app rule decides.
  if (facts.focusedApp && !isAllowed(*facts.focusedApp, allowed)) return Refusal::appInTheWay(facts.focusedApp);
  // Free keys (tab, arrows, escape, paging) type nothing, so they may pass a password field, and a
  // focus that cannot be read, which is taken for one.
  const auto* key = std::get_if<InputKind::Key>(&kind.value());
  if (key != nullptr && key->free) return std::nullopt;
  if (facts.focusedSecure || facts.secureInput || facts.focusUnknown) return Refusal::secureField();
  return std::nullopt;
}

namespace SafeCheck {

std::optional<JSON> click(std::string_view kind) {
  if (safeKinds().contains(kind)) return std::nullopt;
  return Refusal::needsApprovalAtAction();
}

std::optional<JSON> type(std::string_view focusedKind, std::string_view text, bool submit) {
  // Control characters other than line breaks press keys that act too (tab moves the focus,
  // escape cancels, backspace deletes): that is not plain typing either.
  if (focusedKind == "text_field" && !pressesReturn(text, submit) && !holdsControlCharacter(text)) return std::nullopt;
  return Refusal::needsApprovalAtAction();
}

std::optional<JSON> key(std::string_view combo) {
  if (isFreeKeyPress(combo)) return std::nullopt;
  return Refusal::needsApprovalAtAction();
}

}  // namespace SafeCheck

}  // namespace quorl
