#pragma once

// The input guard: the platform-free rules that decide whether a synthesized event may be posted,
// and the refusal records that tell the host why not. Checks answer an optional refusal record
// (absent means allowed); callers turn a record into a thrown Refused with a message of their own.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/json.h"

namespace quorl {

// Bundle identifiers a request allows; membership is exact, case-sensitive equality.
using AllowedSet = std::set<std::string, std::less<>>;

struct AppRef {
  std::string bundleId;
  std::string name;  // the localized name, or the bundle identifier when the app has none

  JSON json() const;  // {"bundleId", "name"}
  friend bool operator==(const AppRef&, const AppRef&) = default;
};

// What the guard decides on, gathered from the desktop by the command handlers.
struct GuardFacts {
  std::optional<AppRef> front;
  std::optional<AppRef> underPoint;  // owner of the accessibility element where a pointer event lands
  bool windowUnderPoint = false;     // an application window is at that point
  std::optional<AppRef> focusedApp;  // owner of the focused accessibility element
  bool focusedSecure = false;        // the focused element is a password field
  bool secureInput = false;          // secure event input is on system-wide
  // The front application has an accessibility tree but its focused element cannot be read (it
  // does not answer, or the accessibility bus is gone): it may be a password field.
  bool focusUnknown = false;

  friend bool operator==(const GuardFacts&, const GuardFacts&) = default;
};

// The kind of input being guarded: one key press, a pointer event, or a piece of typed text.
class InputKind {
 public:
  struct Key {
    bool free = false;  // isFreeKeyPress of the combination
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Pointer {
    friend bool operator==(const Pointer&, const Pointer&) = default;
  };
  struct Text {
    friend bool operator==(const Text&, const Text&) = default;
  };
  using Value = std::variant<Key, Pointer, Text>;

  static InputKind key(bool free) { return InputKind(Key{free}); }
  static InputKind pointer() { return InputKind(Pointer{}); }
  static InputKind text() { return InputKind(Text{}); }

  const Value& value() const { return value_; }
  friend bool operator==(const InputKind&, const InputKind&) = default;

 private:
  explicit InputKind(Value value) : value_(value) {}
  Value value_;
};

// Element kinds that may be clicked in safe-only mode without approval.
const std::set<std::string, std::less<>>& safeKinds();

// Builders of the refusal records; each answers a fresh copy the caller may change.
namespace Refusal {
JSON noApp();                                        // {"code": "no_app"}
JSON appInTheWay(const std::optional<AppRef>& app);  // {"code": "app_in_the_way", "app"?}
JSON secureField();                                  // {"code": "secure_field"}
JSON needsApprovalAtAction();                        // {"code": "needs_approval", "stage": "at_action"}
JSON screenLocked();                                 // {"code": "screen_locked"}
JSON permissionMissing(std::string_view permission);  // {"code": "permission_missing", "permission"}
}  // namespace Refusal

// Does the event reach only allowed applications, and does typed input avoid password fields?
// The front application must be allowed for every kind, whatever the pointer or focus target.
std::optional<JSON> guardInput(const InputKind& kind, const GuardFacts& facts, const AllowedSet& allowed);

// Safe-only mode: is this click, text or key press harmless enough to need no approval?
namespace SafeCheck {
std::optional<JSON> click(std::string_view kind);
std::optional<JSON> type(std::string_view focusedKind, std::string_view text, bool submit);
std::optional<JSON> key(std::string_view combo);
}  // namespace SafeCheck

}  // namespace quorl
