#include "guard/facts.h"

#include <charconv>
#include <cmath>

#include "text/clean_line.h"

namespace quorl {

namespace {

// The pointer counts as moved by someone else only beyond this many points from where this
// process put it.
constexpr double pointerTolerance = 2;
// Input within this many seconds after this process's own last post may be that post.
constexpr double ownInputGapSec = 0.25;
constexpr int64_t maxWindowTitle = 1000;

}  // namespace

std::optional<double> Facts::personInputAgoSec(double agentGapSec) const {
  if (!agentInputAgoSec || hidIdleSec < *agentInputAgoSec - agentGapSec) return hidIdleSec;
  return std::nullopt;
}

bool Facts::pointerMoved(double tolerance) const {
  return pointer && agentPointer &&
         (std::abs(pointer->x - agentPointer->x) > tolerance || std::abs(pointer->y - agentPointer->y) > tolerance);
}

// Rounds the decimal the value reads as (its shortest round-trip text), not its binary expansion
// times 1000: 0.5005 * 1000 is 500.49999999999994 in doubles and would round down, although the
// value is written and read as 0.5005. Working on the text keeps every half exactly a half.
double threeDecimals(double value) {
  if (!std::isfinite(value)) return value;
  char buffer[400];  // room for any finite double in fixed notation
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
  size_t point = text.find('.');
  if (point == std::string::npos || text.size() <= point + 4) return value;  // three decimals or fewer
  bool awayFromZero = text[point + 4] >= '5';
  text.resize(point + 4);
  if (awayFromZero) {
    // Add one in the last decimal place of the magnitude, carrying leftwards.
    bool carry = true;
    for (size_t i = text.size(); carry && i-- > 0;) {
      if (text[i] == '.' || text[i] == '-') continue;
      carry = text[i] == '9';
      text[i] = carry ? '0' : static_cast<char>(text[i] + 1);
    }
    if (carry) text.insert(text[0] == '-' ? 1 : 0, 1, '1');
  }
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded;
}

JSON Facts::json() const {
  JSON::Array displayArray;
  for (const DisplayInfo& display : displays) displayArray.push_back(display.json());
  JSON out = JSON::object({
      {"displays", std::move(displayArray)},
      {"layoutHash", layoutHash(displays)},
      {"secureInput", secureInput},
      {"screenLocked", screenLocked},
      {"hidIdleSec", threeDecimals(hidIdleSec)},
      {"pointerMoved", pointerMoved(pointerTolerance)},
      {"permissions", JSON::object({{"accessibility", accessibility}, {"screenRecording", screenRecording}})},
  });
  if (front) out.set("front", front->json());
  if (window) out.set("window", cleanLine(*window, maxWindowTitle));
  if (pointer) out.set("pointer", toJSON(*pointer));
  if (underPointer) out.set("underPointer", underPointer->json());
  if (agentInputAgoSec) out.set("agentInputAgoSec", threeDecimals(*agentInputAgoSec));
  if (agentPointer) out.set("agentPointer", toJSON(*agentPointer));
  // Decided on the unrounded times; written as the rounded idle time.
  if (personInputAgoSec(ownInputGapSec)) out.set("personInputAgoSec", threeDecimals(hidIdleSec));
  return out;
}

}  // namespace quorl
