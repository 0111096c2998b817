#pragma once

// The command handler on a simulated desktop with a fake clock, driven through the line loop as
// the process drives it, with the desktop's log to tell what reached it.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../fixtures/forwarding_accessibility.h"
#include "commands/system_handler.h"
#include "platform/sim/scene.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/json.h"
#include "protocol/line_loop.h"

namespace quorl {

// One display; Editor in front with its document window; a Mail reminder floating over part of
// the document; a helper process without a bundle id.
//
// Global frames and centres of the document's elements (the window is at 0,0, 1000x800):
//   save        button       10,10 80x30      (50,25), its label inside
//   format      pop-up       420,10 80x20     (460,20)
//   blank       button       520,10 40x20     (540,20), title "" and a description
//   name        text field   10,50 200x24     (110,62), focused
//   password    secure field 10,90 200x24     (110,102)
//   help        link         10,130 60x20     (40,140), never takes the focus
//   flat        button       10,160 80x0      no area
//   caption     static text  10,200 100x20    (60,210)
//   notes       text area    10,240 300x100   (160,290)
//   general     tab          10,360 80x20     (50,370)
//   toggle      check box    10,390 20x20     (20,400)
//   row         table row    10,420 300x20    (160,430); (200,430) hits the row itself
//   underMail   button       620,420 60x20    (650,430), under the Mail reminder 600,400 200x100
//   covered     button       620,620 60x20    (650,630), under the later sibling overlay 600,600 200x100
// The pointer rests on the document's background at 900,700.
inline constexpr std::string_view deskScene = R"({
  "displays": [{"id": 1, "frame": [0, 0, 1440, 900], "scale": 2}],
  "apps": [
    {"bundleId": "com.example.editor", "name": "Editor", "pid": 100},
    {"bundleId": "com.example.mail", "name": "Mail", "pid": 200},
    {"name": "helperd", "pid": 300}
  ],
  "windows": [
    {"id": "reminder", "app": "com.example.mail", "title": "Reminder", "bounds": [600, 400, 200, 100],
     "children": [{"id": "dismiss", "role": "AXButton", "title": "Dismiss", "frame": [10, 10, 80, 30]}]},
    {"id": "doc", "app": "com.example.editor", "title": "Draft", "bounds": [0, 0, 1000, 800],
     "children": [
       {"id": "save", "role": "AXButton", "title": "Save", "frame": [10, 10, 80, 30],
        "children": [{"id": "saveLabel", "role": "AXStaticText", "value": "Save", "frame": [20, 15, 40, 20]}]},
       {"id": "name", "role": "AXTextField", "description": "Name", "value": "", "frame": [10, 50, 200, 24],
        "focused": true},
       {"id": "password", "role": "AXTextField", "subrole": "AXSecureTextField", "description": "Password",
        "frame": [10, 90, 200, 24]},
       {"id": "help", "role": "AXLink", "title": "Help", "frame": [10, 130, 60, 20], "focusable": false},
       {"id": "flat", "role": "AXButton", "title": "Flat", "frame": [10, 160, 80, 0]},
       {"id": "underMail", "role": "AXButton", "title": "Under mail", "frame": [620, 420, 60, 20]},
       {"id": "covered", "role": "AXButton", "title": "Covered", "frame": [620, 620, 60, 20]},
       {"id": "overlay", "role": "AXGroup", "description": "Overlay", "frame": [600, 600, 200, 100]},
       {"id": "caption", "role": "AXStaticText", "value": "Caption", "frame": [10, 200, 100, 20]},
       {"id": "notes", "role": "AXTextArea", "description": "Notes", "value": "", "frame": [10, 240, 300, 100]},
       {"id": "tabs", "role": "AXTabGroup", "frame": [10, 360, 300, 20],
        "children": [{"id": "general", "role": "AXRadioButton", "subrole": "AXTabButton", "title": "General",
                      "frame": [10, 360, 80, 20]}]},
       {"id": "toggle", "role": "AXCheckBox", "title": "Wrap", "value": 0, "frame": [10, 390, 20, 20]},
       {"id": "table", "role": "AXTable", "frame": [10, 420, 300, 60],
        "children": [{"id": "row", "role": "AXRow", "frame": [10, 420, 300, 20],
                      "children": [{"id": "cell", "role": "AXStaticText", "value": "First row",
                                    "frame": [10, 420, 100, 20]}]}]},
       {"id": "format", "role": "AXPopUpButton", "title": "Format", "value": "Plain", "frame": [420, 10, 80, 20]},
       {"id": "blank", "role": "AXButton", "title": "", "description": "Blank", "frame": [520, 10, 40, 20]}
     ]}
  ],
  "front": "com.example.editor",
  "pointer": [900, 700],
  "hostName": "Studio  Mac\n",
  "osVersion": [14, 5, 1]
})";

inline constexpr std::string_view allowEditor = R"("allowedBundleIds":["com.example.editor"])";

// A request line: {"id":1,"cmd":<cmd>,<members>}.
inline std::string request(std::string_view cmd, std::string_view members = "") {
  std::string line = R"({"id":1,"cmd":)" + JSON(cmd).write();
  if (!members.empty()) line += "," + std::string(members);
  return line + "}";
}

// The desktop's accessibility, with single calls replaceable to inject a fault.
class FaultyAccessibility final : public ForwardingAccessibility {
 public:
  using ForwardingAccessibility::ForwardingAccessibility;

  // When set, answers in place of the desktop.
  std::function<std::optional<int32_t>(const Element&)> pidFault;
  std::function<bool(const Element&, std::string_view, const AXValue&)> setAttributeFault;
  std::function<bool(const Element&, std::string_view)> performActionFault;

  bool setAttribute(const Element& element, std::string_view name, const AXValue& value) override {
    return setAttributeFault ? setAttributeFault(element, name, value)
                             : ForwardingAccessibility::setAttribute(element, name, value);
  }
  bool performAction(const Element& element, std::string_view action) override {
    return performActionFault ? performActionFault(element, action)
                              : ForwardingAccessibility::performAction(element, action);
  }
  std::optional<int32_t> pid(const Element& element) override {
    return pidFault ? pidFault(element) : ForwardingAccessibility::pid(element);
  }
};

// The desktop's clock, with something that happens after each pause: the world moving on while
// a command waits.
class HookedClock final : public Clock {
 public:
  explicit HookedClock(Clock& inner) : inner_(inner) {}

  // Called after each sleep with the number of sleeps so far.
  std::function<void(int)> afterSleep;

  double now() override { return inner_.now(); }
  void sleep(double seconds) override {
    inner_.sleep(seconds);
    if (afterSleep) afterSleep(++sleeps_);
  }
  void waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock, double seconds) override {
    inner_.waitFor(signal, lock, seconds);
  }

 private:
  Clock& inner_;
  int sleeps_ = 0;
};

class Desk {
 public:
  explicit Desk(std::string_view scene = deskScene) : sim(Scene::parse(JSON::parse(scene)), ClockMode::fake) {}

  // The response line to one request line, without its facts (kept in lastFacts).
  std::string call(std::string_view line) {
    loop.receive(line);
    loop.drain();
    std::lock_guard lock(linesLock_);
    JSON response = JSON::parse(lines_.back());
    lastFacts = response.find("facts") ? *response.find("facts") : JSON();
    response.asObject()->erase("facts");
    return response.write();
  }

  // Hands a line to the loop without waiting for its answer (a "cancel" while a request runs).
  void send(std::string_view line) { loop.receive(line); }

  // The events posted to the desktop, in order: the log's mouse, key and scroll lines.
  std::vector<std::string> events() const { return logged({"mouse ", "key ", "scroll "}); }

  // The log lines that start with one of the prefixes.
  std::vector<std::string> logged(std::initializer_list<std::string_view> prefixes) const {
    std::vector<std::string> found;
    for (const std::string& line : sim.log()) {
      for (std::string_view prefix : prefixes) {
        if (line.starts_with(prefix)) {
          found.push_back(line);
          break;
        }
      }
    }
    return found;
  }

  // Reads the outline of the front allowed window and answers the ref on the line that shows
  // `label` (quoted, as the outline shows names).
  int64_t refOf(std::string_view label, std::string_view allow = allowEditor) {
    JSON response = JSON::parse(call(request("read", allow)));
    const JSON* result = response.find("result");
    const JSON* outline = result ? result->find("outline") : nullptr;
    if (!outline) {
      ADD_FAILURE() << "no outline: " << response.write();
      return 0;
    }
    const std::string quoted = JSON(label).write();
    static const std::regex ref(R"(\[ref=(\d+)\])");
    std::istringstream lines(*outline->asString());
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(quoted) != std::string::npos && std::regex_search(line, match, ref)) return std::stoll(match[1]);
    }
    ADD_FAILURE() << "no ref for " << quoted << " in\n" << *outline->asString();
    return 0;
  }

  SimDesktop sim;
  FaultyAccessibility accessibility{sim};
  HookedClock clock{sim};
  SystemHandler handler{Platform{accessibility, sim, sim, sim, sim, clock, sim}};
  JSON lastFacts;

 private:
  std::mutex linesLock_;
  std::vector<std::string> lines_;
  LineLoop loop{handler, [this](std::string_view line) {
                  std::lock_guard lock(linesLock_);
                  lines_.emplace_back(line);
                }};
};

// The expected response lines of request id 1 (without facts), and the members that allow the
// editor application.
using Lines = std::vector<std::string>;

inline std::string withEditor(std::string_view members) { return std::string(members) + "," + std::string(allowEditor); }

inline std::string ok(std::string_view result) { return R"({"id":1,"ok":true,"result":)" + std::string(result) + "}"; }

inline std::string error(std::string_view code, std::string_view message) {
  return R"({"error":{"code":)" + JSON(code).write() + R"(,"message":)" + JSON(message).write() +
         R"(},"id":1,"ok":false})";
}

inline std::string refused(std::string_view message, std::string_view refusal) {
  return R"({"error":{"code":"refused","message":)" + JSON(message).write() + R"(,"refusal":)" +
         std::string(refusal) + R"(},"id":1,"ok":false})";
}

}  // namespace quorl
