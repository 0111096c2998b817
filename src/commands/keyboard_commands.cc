#include <string>

#include "accessibility/roles.h"
#include "commands/refuse_if.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "input/keys.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr int focusAttempts = 10;
constexpr double focusPause = 0.030;
constexpr std::size_t pieceUTF16Units = 20;

}  // namespace

GuardFacts SystemHandler::keyFacts() {
  std::optional<Element> focus = ax_.focus();
  const Element focused = focus.value_or(Element{});
  GuardFacts facts;
  facts.front = frontApp();
  facts.focusedApp = appOf(focused);
  facts.focusedSecure =
      !focused.empty() && isSecureField(ax_.string(focused, "AXRole").value_or(""), ax_.string(focused, "AXSubrole"));
  facts.focusUnknown = !focus;
  facts.secureInput = platform_.input.secureInputOn();
  facts.windowUnderPoint = true;
  return facts;
}

void SystemHandler::guardKeyboard(const InputKind& kind, const AllowedSet& allowed, std::string message) {
  const GuardFacts facts = keyFacts();
  std::optional<JSON> refusal = guardInput(kind, facts, allowed);
  if (refusal && facts.focusUnknown && *refusal == Refusal::secureField() && !facts.focusedSecure &&
      !facts.secureInput) {
    const std::string app = facts.front ? facts.front->name : "the application in front";
    message = "the focused element of " + app +
              " cannot be read (it does not answer in time, the accessibility bus is gone, or it names none): "
              "keys and text are refused as in a password field";
  }
  refuseIf(std::move(refusal), std::move(message));
}

bool SystemHandler::waitFocus(const Element& element) {
  for (int attempt = 0; attempt < focusAttempts; ++attempt) {
    Element focused = ax_.focused();
    if (!focused.empty() && ax_.isWithin(focused, element, 16)) return true;
    platform_.clock.sleep(focusPause);
  }
  return false;
}

JSON SystemHandler::type(const Request& request, const Cancellation& cancel) {
  needInputReady();
  const AllowedSet allowed = quorl::allowed(request);
  const JSON* textParam = param(request, "text");
  if (!textParam || !textParam->isString()) throw HelperError::badRequest("text is required", request.id);
  const std::string& text = *textParam->asString();
  const bool submit = flagParam(request, "submit");

  if (std::optional<int64_t> ref = intParam(request, "ref")) {
    Element element = ax_.element(*ref);
    ensureAllowed(element, allowed);
    if (safeOnly(request, element)) {
      refuseIf(SafeCheck::type(kindOf(element), text, submit), "typing there needs approval");
    }
    Element focused = ax_.focused();
    const bool hasFocus = !focused.empty() && ax_.isWithin(focused, element, 16);
    if (!hasFocus && !(platform_.accessibility.setAttribute(element, "AXFocused", true) && waitFocus(element))) {
      // The element would not take the focus when asked: click into it.
      const Point point = target(*ref, allowed).second;
      refuseIf(guardInput(InputKind::pointer(), pointerFacts(point), allowed), "another app is in the way");
      poster_.click(point, false, 1);
      if (!waitFocus(element)) {
        throw HelperError(HelperError::Code::failed, "could not put the cursor in [ref=" + std::to_string(*ref) + "]");
      }
    }
  } else {
    Element focused = ax_.focused();
    if (safeOnly(request, focused)) {
      refuseIf(SafeCheck::type(kindOf(focused), text, submit), "typing there needs approval");
    }
  }

  // The facts are read afresh before every piece: when the focus moves elsewhere mid-text, the
  // rest is refused and what was typed stays typed.
  int64_t chars = 0;
  for (const TextPiece& piece : textPieces(text, pieceUTF16Units)) {
    cancel.check();
    guardKeyboard(InputKind::text(), allowed, "typing went somewhere else");
    if (piece.kind == TextPiece::Kind::text) {
      poster_.type(piece.text);
      chars += static_cast<int64_t>(graphemeCount(piece.text));
    } else {
      poster_.key(KeyStroke{namedKeyCodes().at("return"), 0});
      chars += 1;
    }
  }
  if (submit) {
    guardKeyboard(InputKind::text(), allowed, "typing went somewhere else");
    poster_.key(KeyStroke{namedKeyCodes().at("return"), 0});
  }
  return JSON::object({{"chars", chars}});
}

JSON SystemHandler::key(const Request& request) {
  needInputReady();
  const AllowedSet allowed = quorl::allowed(request);
  const std::string combo = requiredString(request, "key");
  // The layout is read anew each time, so a change of keyboard layout counts at once.
  std::optional<KeyStroke> stroke = keyStroke(combo, currentLayoutKeyCodes(platform_.input));
  if (!stroke) throw HelperError::badRequest("unknown key " + combo, request.id);
  if (safeOnly(request, ax_.focused())) refuseIf(SafeCheck::key(combo), "that key needs approval");
  guardKeyboard(InputKind::key(isFreeKeyPress(combo)), allowed, "the key would go to another app");
  poster_.key(*stroke);
  return JSON::object();
}

}  // namespace quorl
