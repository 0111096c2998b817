#pragma once

// The snapshot of the desktop attached to every queued answer: what is in front, where the pointer
// is, the display layout, secure input and lock state, idle times and permissions. Gathering it
// from the platform is the command handler's job; this is the record and its JSON form.

#include <optional>
#include <string>
#include <vector>

#include "guard/guard.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl {

struct Facts {
  std::optional<AppRef> front;
  std::optional<std::string> window;  // title of the front app's front layer-0 window, uncleaned
  std::optional<Point> pointer;
  std::optional<AppRef> underPointer;
  std::vector<DisplayInfo> displays;
  bool secureInput = false;
  bool screenLocked = false;
  double hidIdleSec = 0;                   // since the last input of any kind, whoever made it
  std::optional<double> agentInputAgoSec;  // since this process last posted input
  std::optional<Point> agentPointer;       // where this process last put the pointer
  bool accessibility = false;
  bool screenRecording = false;

  // Seconds since the last input that cannot have been this process's own: hidIdleSec when this
  // process never posted, or when the last input came more than agentGapSec after its last post.
  std::optional<double> personInputAgoSec(double agentGapSec) const;
  // The pointer is more than `tolerance` points away from where this process last put it.
  bool pointerMoved(double tolerance) const;
  JSON json() const;

  friend bool operator==(const Facts&, const Facts&) = default;
};

// `value` rounded half away from zero to three decimals (non-finite values pass unchanged).
double threeDecimals(double value);

}  // namespace quorl
