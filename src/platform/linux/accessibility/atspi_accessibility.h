#pragma once

// The accessibility group of the port on the AT-SPI2 desktop: AT-SPI's accessibles in the "AX…"
// attribute vocabulary of the rest of the code, spoken over D-Bus to each application directly.
//
// Elements: the system-wide element (no bus name), an application (its root accessible) and any
// other accessible, each named by its bus name and object path. Every call to an application is
// bounded by its messaging time-out; one that times out answers absent, and the rest of the same
// read asks that application nothing more.
//
// Identity: a process is always asked of the bus daemon, never remembered, and an element made on
// one connection to the bus reads as gone on the next: a restarted bus hands out the old unique
// names again, to other applications.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/linux/accessibility/atspi_bus.h"
#include "platform/linux/accessibility/atspi_facts.h"
#include "platform/linux/accessibility/atspi_focus.h"
#include "platform/linux/accessibility/atspi_tree_cache.h"
#include "platform/linux/base/window_record.h"
#include "platform/platform.h"

namespace quorl {

class AtspiAccessibility final : public Accessibility {
 public:
  // `windowOwnerAt` answers the process of the topmost on-screen window at a point;
  // `bringToFront` activates a process's window through the window manager; `frontProcess`
  // answers the process of the active window; `screenWindows` the top-level windows, front to back.
  AtspiAccessibility(std::function<std::optional<int32_t>(Point)> windowOwnerAt,
                     std::function<bool(int32_t pid)> bringToFront,
                     std::function<std::optional<int32_t>()> frontProcess,
                     std::function<std::vector<WindowRecord>()> screenWindows);

  // The process and accessible name of every application on the accessibility bus; the name is
  // empty when the application does not answer.
  std::vector<std::pair<int32_t, std::string>> applications();

  bool isTrusted() override;
  bool requestTrust() override;
  Element systemWide() override;
  Element applicationElement(int32_t pid) override;
  std::optional<AXValue> attribute(const Element& element, std::string_view name) override;
  bool setAttribute(const Element& element, std::string_view name, const AXValue& value) override;
  bool performAction(const Element& element, std::string_view action) override;
  std::optional<Element> focusedElement() override;
  Element elementAt(const Element& root, float x, float y) override;
  std::optional<int32_t> pid(const Element& element) override;
  void setMessagingTimeout(const Element& element, double seconds) override;
  void beginTreeRead(const Element& root) override;
  void endTreeRead() override;
  // How many tree reads were answered from trees kept from earlier reads (for tests and benchmarks).
  uint64_t treeReadsFromCache();

 private:
  int timeoutMs(const std::string& bus) const;
  // Starts a plain read: outside a tree read no fact outlives one call.
  void freshFacts();
  // Drops everything learnt on an older connection when the bus was connected anew.
  void followBus();
  // Elements of the facts' entries: a cell of a table that manages its cells keeps its place.
  Element elementOf(AtspiRef ref);
  std::vector<Element> elementsOf(const std::vector<AtspiRef>& refs);
  // The object of an element made on the current connection (for a cell, the one at its place
  // now); absent for any other.
  std::optional<AtspiRef> refOf(const Element& element);
  // Absent when the registry does not answer.
  std::optional<std::vector<AtspiRef>> applicationRoots();
  std::unordered_map<std::string, int32_t> pidsOf(const std::vector<AtspiRef>& roots);
  std::optional<AtspiRef> applicationOf(int32_t pid);
  // The windows of an application with their basics read.
  std::vector<NodeFacts*> windows(const AtspiRef& application);
  std::optional<AtspiRef> activeWindow(const AtspiRef& application);
  // How far the extents of a top-level window of an application that answers them relative to its
  // window lie from where the window is on the screen: the window's own extents against the frame
  // of the on-screen window of its process with its title (or the only one of its process).
  // Absent when no such window is on screen or the window does not answer.
  std::optional<Point> windowShift(const AtspiRef& window);
  // The focused element of an application: the one its focus events name while its state still
  // says so (or, for a menu, while it shows in the active pop-up: see inOpenPopUpMenu), else the one a search of its active window finds; none when no event named one and
  // the search finds none; absent when it cannot be told (it does not answer, or the element it
  // named let the focus go and no other has it).
  std::optional<std::optional<AtspiRef>> focusOf(const AtspiRef& application);
  // The applications on the bus of the active window's process: none when it has no tree; absent
  // when the registry does not answer or the process lost its bus.
  std::optional<std::vector<AtspiRef>> frontApplications();
  // The focused element of the active window's process: none when it has no tree; absent when it
  // cannot be told.
  std::optional<std::optional<AtspiRef>> frontFocus();
  std::optional<AXValue> systemAttribute(std::string_view name);
  std::optional<AXValue> applicationAttribute(const AtspiRef& application, std::string_view name);
  std::optional<AXValue> nodeAttribute(const AtspiRef& ref, std::string_view name);
  std::optional<AtspiRef> childAt(const AtspiRef& ref, Point point);
  bool callAnswersTrue(BusCall call);

  std::function<std::optional<int32_t>(Point)> windowOwnerAt_;
  std::function<bool(int32_t)> bringToFront_;
  std::function<std::optional<int32_t>()> frontProcess_;
  std::function<std::vector<WindowRecord>()> screenWindows_;
  std::mutex mutex_;
  FocusEvents focusEvents_;
  AtspiBus bus_;
  AtspiFacts facts_;
  // The trees of earlier reads, served again while they are provably unchanged.
  AtspiTreeCache treeCache_;
  double defaultTimeout_ = 1.5;
  std::unordered_map<std::string, double> timeouts_;
  // The connection the learnt facts belong to.
  uint64_t generation_ = 0;
  // The processes seen on the bus with an application: one that is not there any more lost its
  // bus (the bus was restarted under it), which is not the same as never having had a tree.
  std::unordered_set<std::string> processesWithTree_;
  bool inTreeRead_ = false;
  // The items of the menus open in the last tree read, which hit tests look at first.
  std::vector<AtspiRef> menuItems_;
};

}  // namespace quorl
