#include <cstdio>
#include <string>
#include <vector>

#include "accessibility/roles.h"
#include "commands/refuse_if.h"
#include "commands/request_params.h"
#include "commands/system_handler.h"
#include "input/keys.h"
#include "platform/ax_names.h"
#include "protocol/helper_error.h"
#include "protocol/refused.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr int focusAttempts = 10;
constexpr double focusPause = 0.030;
constexpr std::size_t pieceUTF16Units = 20;
// How long typing waits for the application to handle a piece before it checks the focus again.
constexpr double handledWait = 2.0;

// "U+FFFF": how a host names a character it cannot see.
std::string codePointName(char32_t character) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

}  // namespace

GuardFacts SystemHandler::keyFacts(const std::optional<Element>& focus) {
  const Element focused = focus.value_or(Element{});
  GuardFacts facts;
  facts.front = frontApp();
  facts.focusedApp = appOf(focused);
  facts.focusedSecure =
      !focused.empty() && isSecureField(ax_.string(focused, ax_attribute::role).value_or(""),
                                        ax_.string(focused, ax_attribute::subrole));
  facts.focusUnknown = !focus;
  facts.secureInput = platform_.input.secureInputOn();
  facts.windowUnderPoint = true;
  return facts;
}

std::optional<Element> SystemHandler::guardKeyboard(const InputKind& kind, const AllowedSet& allowed,
                                                    std::string message, const std::string& progress) {
  std::optional<Element> focus = ax_.focus();
  const GuardFacts facts = keyFacts(focus);
  std::optional<JSON> refusal = guardInput(kind, facts, allowed);
  // A password refusal says why: the caller's message tells where input went instead.
  if (refusal && *refusal == Refusal::secureField()) {
    const std::optional<AppRef>& owner = facts.focusedApp ? facts.focusedApp : facts.front;
    const std::string app = owner ? owner->name : "the application in front";
    if (facts.focusedSecure) {
      message = "the focused element of " + app + " is a password field: text and keys that type are never sent to it";
    } else if (facts.secureInput) {
      message = "secure input is on: text and keys that type are refused until it is off";
    } else if (facts.focusUnknown) {
      message = "the focused element of " + app +
                " cannot be read (it does not answer in time, the accessibility bus is gone, or it names none): "
                "text and keys that type are refused as in a password field";
    }
    if (facts.focusedSecure || facts.secureInput || facts.focusUnknown) message += progress;
  }
  refuseIf(std::move(refusal), std::move(message));
  return focus;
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
  const AllowedSet allowed = quorl::allowed(request);
  const JSON* textParam = param(request, "text");
  if (!textParam || !textParam->isString()) throw HelperError::badRequest("text is required", request.id);
  const std::string& text = *textParam->asString();
  const bool submit = flagParam(request, "submit");
  if (std::optional<char32_t> untypable = untypableCharacter(text)) {
    throw HelperError::badRequest("the text holds " + codePointName(*untypable) + ", which cannot be typed", request.id);
  }

  if (std::optional<int64_t> ref = intParam(request, "ref")) {
    Element element = ax_.element(*ref);
    ensureAllowed(element, allowed);
    if (safeOnly(request, element)) {
      refuseIf(SafeCheck::type(kindOf(element), text, submit), "typing there needs approval");
    }
    Element focused = ax_.focused();
    const bool hasFocus = !focused.empty() && ax_.isWithin(focused, element, 16);
    if (!hasFocus &&
        !(platform_.accessibility.setAttribute(element, ax_attribute::focused, true) && waitFocus(element))) {
      // The element would not take the focus when asked: click into it.
      const Point point = target(*ref, allowed).point;
      refuseIf(guardInput(InputKind::pointer(), pointerFacts(point), allowed), "another app is in the way");
      deliver("another app is in the way", [&] { poster_.click(point, false, 1, receivers(allowed)); });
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

  // The facts are read afresh before every piece, and each piece goes out only while the keyboard
  // still reaches an allowed application. After each piece the application is given the time to
  // handle it, so that a focus it moves because of the keys (an auto-advancing form, a script) is
  // seen before the next piece: when the focus went elsewhere, the rest is not typed and the
  // answer says how much was.
  int64_t chars = 0;
  const int64_t total = static_cast<int64_t>(graphemeCount(text));
  const auto soFar = [&] { return std::to_string(chars) + " of " + std::to_string(total) + " characters"; };
  // A piece the keyboard could not type ends the typing.
  const auto typedOrFail = [&](bool typed) {
    if (!typed) throw HelperError(HelperError::Code::failed, "typed " + soFar() + ": the keyboard could not type the rest");
  };
  // The element typing goes into: the one focused before the first piece.
  std::optional<Element> typingInto;
  const auto checkFocus = [&] {
    const std::string message =
        chars == 0 ? std::string("typing went somewhere else") : "typing went somewhere else after " + soFar();
    const std::string progress =
        chars == 0 ? std::string() : "; " + soFar() + " were typed before the focus moved there";
    const Element focused = guardKeyboard(InputKind::text(), allowed, message, progress).value_or(Element{});
    if (!typingInto) typingInto = focused;
    if (typingInto->empty() || focused == *typingInto) return;
    const std::string name = nameOf(focused);
    throw HelperError(HelperError::Code::failed,
                      "typed " + soFar() + ": the focus moved to " +
                          (focused.empty() ? std::string("nothing") : std::string(kindOf(focused)) +
                                                                         (name.empty() ? "" : " " + JSON(name).write())) +
                          ", so the rest was not typed");
  };
  const Receivers to = receivers(allowed);
  const KeyStroke returnKey{namedKeyCodes().at("return"), 0};
  const std::vector<TextPiece> pieces = textPieces(text, pieceUTF16Units);
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const TextPiece& piece = pieces[index];
    if (index > 0) {
      cancel.reportProgress("typed " + std::to_string(index) + " of " + std::to_string(pieces.size()) + " pieces");
    }
    cancel.check();
    checkFocus();
    if (piece.kind == TextPiece::Kind::text) {
      deliver("typing went somewhere else", [&] { typedOrFail(poster_.type(piece.text, to)); });
      chars += static_cast<int64_t>(graphemeCount(piece.text));
    } else {
      deliver("typing went somewhere else", [&] { typedOrFail(poster_.key(returnKey, to)); });
      chars += 1;
    }
    platform_.input.awaitHandled(handledWait);
  }
  if (submit) {
    checkFocus();
    deliver("typing went somewhere else", [&] { typedOrFail(poster_.key(returnKey, to)); });
  }
  return JSON::object({{"chars", chars}});
}

JSON SystemHandler::key(const Request& request, const Cancellation&) {
  const AllowedSet allowed = quorl::allowed(request);
  const std::string combo = requiredString(request, "key");
  // The layout is read anew each time, so a change of keyboard layout counts at once.
  std::optional<KeyStroke> stroke = keyStroke(combo, currentLayoutKeyCodes(platform_.input));
  if (!stroke) throw HelperError::badRequest("unknown key " + combo, request.id);
  if (safeOnly(request, ax_.focused())) refuseIf(SafeCheck::key(combo), "that key needs approval");
  guardKeyboard(InputKind::key(isFreeKeyPress(combo)), allowed, "the key would go to another app");
  deliver("the key would go to another app", [&] {
    if (!poster_.key(*stroke, receivers(allowed))) {
      throw HelperError(HelperError::Code::failed, "the keyboard could not press " + combo);
    }
  });
  return JSON::object();
}

}  // namespace quorl
