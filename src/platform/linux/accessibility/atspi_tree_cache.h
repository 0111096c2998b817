#pragma once

// Trees read before, kept per application and answered again while nothing can have changed
// them: a re-read of an unchanged window costs a probe, not a walk.
//
// A kept tree is served only when all of these hold, else the window is read afresh:
//  - its application has sent no change event (see changeEvents()) since the read began, and it
//    has sent at least one since we listen (an application that never says anything is never
//    trusted to say when it changes);
//  - the window's element answers its states now, the same as when it was read, asked of the
//    application itself: it sends its events and its answers in order, so once the answer is in,
//    every event it sent before is in too (a stopped application answers nothing: a fresh read);
//  - the window server's windows (each one's place, size, stacking, mapping) are as they were;
//  - the first and last element shown in each element that scrolls what it holds (a page, a
//    scroll pane, a list, a table) answer the extents they had: scrolling moves them, and
//    applications need not tell of it (Firefox sends no event at all when its page scrolls);
//  - the connection to the bus is the one the tree was read on (the owner forgets the cache on a
//    new one), and the registry the one that had our listeners then;
//  - the read asked one application only, and no call to it timed out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/accessibility/atspi_bus.h"
#include "platform/linux/accessibility/atspi_facts.h"
#include "platform/linux/base/window_record.h"

namespace quorl {

class AtspiTreeCache {
 public:
  // `screenWindows` lists the window server's top-level windows, front to back.
  AtspiTreeCache(AtspiBus& bus, AtspiFacts& facts, std::function<std::vector<WindowRecord>()> screenWindows);

  // Takes one signal of `changeEvents()`: its application's kept tree is stale; or the registry's
  // change of owner: every kept tree is.
  void take(const BusSignal& signal);
  // Forgets every kept tree and every application's events (the bus was connected anew).
  void clear();
  // A tree read of `root` begins, with the facts empty: puts the kept tree into the facts and
  // answers true when it may be served, else answers false (and the caller reads afresh).
  bool begin(const AtspiRef& root);
  // The tree read has ended: keeps what the facts hold when the read qualifies, leaving them empty.
  void end();
  // How many reads were served from kept trees.
  uint64_t served() const { return served_; }

 private:
  // What of a top-level window the outline of a window inside it may depend on.
  struct WindowPlace {
    uint64_t id;
    Rect frame;
    int64_t layer;
    bool onScreen;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
  };
  // The state a read began in.
  struct Stamp {
    AtspiRef root;
    // How many change events the application had sent.
    uint64_t events;
    // How many times the registry had changed hands.
    uint64_t registryChanges;
    std::vector<WindowPlace> windows;
  };
  // An element whose extents move when its container scrolls, with the extents it answered.
  struct Sentinel {
    AtspiRef ref;
    Rect answered;
  };
  struct Kept {
    Stamp stamp;
    FactsEntries facts;
    std::vector<Sentinel> sentinels;
    uint64_t lastUse;
  };

  Stamp stampNow(const AtspiRef& root);
  // Whether the kept tree is still what a fresh read would find; asks the application.
  bool stillValid(const Kept& kept);
  // The sentinels of the tree the facts hold.
  std::vector<Sentinel> sentinels();
  // Whether every sentinel answers the extents it had; asks the application.
  bool unmoved(const std::vector<Sentinel>& sentinels);
  void keep(Stamp stamp, FactsEntries facts, std::vector<Sentinel> sentinels);

  AtspiBus& bus_;
  AtspiFacts& facts_;
  std::function<std::vector<WindowRecord>()> screenWindows_;
  // Change events received, by bus name.
  std::unordered_map<std::string, uint64_t> events_;
  // Kept trees by bus name: one per application, its last read window.
  std::unordered_map<std::string, Kept> kept_;
  std::optional<Stamp> reading_;
  uint64_t registryChanges_ = 0;
  uint64_t uses_ = 0;
  uint64_t served_ = 0;
};

}  // namespace quorl
