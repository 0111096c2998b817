#pragma once

// What AT-SPI says about elements, read in batches with every call of a batch in flight at once.
// The plain attribute reads and the fast tree read both go through here: a plain read is a tiny
// read of the few facts one attribute needs, so both answer from the same facts by the same rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/coordinates.h"
#include "platform/linux/accessibility/atspi_bus.h"
#include "platform/linux/accessibility/atspi_replies.h"
#include "platform/linux/accessibility/atspi_roles.h"

namespace quorl {

// Coordinates relative to the screen, which are root-window coordinates.
inline constexpr guint32 atspiScreenCoordinates = ATSPI_COORD_TYPE_SCREEN;

// Where a cell stands in a table that manages its cells: what names it, since LibreOffice Calc
// makes a new object each time a cell is asked for and drops it some 15 s later.
struct CellPlace {
  AtspiRef table;
  int32_t row = 0;
  int32_t column = 0;
  friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

struct NodeFacts {
  AtspiRef ref;
  // Role, states, interfaces, name, description and parent have been read.
  bool basic = false;
  uint32_t role = 0;
  // Read with the basics, or alone where only they matter (the showing rows of a long list).
  bool statesRead = false;
  uint64_t states = 0;
  uint32_t interfaces = 0;
  std::string name;
  std::string description;
  AtspiRef parent;
  std::optional<std::vector<AtspiRef>> children;
  // The element manages more descendants than may be listed (see readChildren): its children stay
  // unread, and only what shows of them is asked for, one by one.
  bool tooManyChildren = false;
  // Set for a cell of such a table (see CellPlace).
  std::optional<CellPlace> place;
  // Read only where the AX role depends on them (see RoleFacts).
  std::optional<uint32_t> parentRole;
  std::optional<bool> editableEntry;
  std::optional<bool> namesItsControl;
  // Screen extents, read only where needed; absent when the element has none.
  bool extentsRead = false;
  std::optional<Rect> extents;
  // The area its children must meet to be on screen (see childAreaOf); absent when nothing clips.
  bool areaRead = false;
  std::optional<Rect> childArea;
  // What visibleChildren and shownChildren found, once asked: an element is asked while its tree
  // is read and again while the outline is made of it, and a kept tree answers a re-read with them.
  std::optional<std::vector<AtspiRef>> visibleChildren;
  std::optional<std::vector<AtspiRef>> shownChildren;
  // The value and placeholder of the AX role have been read.
  bool extras = false;
  std::optional<std::string> text;
  std::optional<double> value;
  std::optional<std::string> placeholder;
};

struct AtspiRefHash {
  size_t operator()(const AtspiRef& ref) const noexcept;
};

// Entries by bus name and object path. A re-read from a kept tree looks elements up some twenty
// times each: by the reference itself, not a key built of it each time.
using FactsEntries = std::unordered_map<AtspiRef, NodeFacts, AtspiRefHash>;

class AtspiFacts {
 public:
  // `timeoutMs` gives the time-out of calls to an application's bus name; `windowShiftOf` how far
  // the extents of a top-level window (and of all inside it) of an application whose extents are
  // relative to its window lie from where the window really is on the screen, absent when that
  // cannot be told.
  AtspiFacts(AtspiBus& bus, std::function<int(const std::string&)> timeoutMs,
             std::function<std::optional<Point>(const AtspiRef& window)> windowShiftOf);

  // Forgets every fact and which applications were silent (those that timed out stay suspect).
  void clear();
  // Forgets also which applications are suspect: their names now belong to a new bus.
  void forgetApplications();
  // The entry of an element, unread when new.
  NodeFacts& node(const AtspiRef& ref);
  // The entry of an element when one exists.
  NodeFacts* find(const AtspiRef& ref);

  // Every entry, in no particular order.
  std::vector<NodeFacts*> entries();
  // Hands every entry over, leaving none; and takes entries back in place of the present ones
  // (a cache of trees keeps them between reads).
  FactsEntries takeEntries() {
    last_ = nullptr;
    return std::exchange(nodes_, {});
  }
  void restoreEntries(FactsEntries entries) {
    last_ = nullptr;
    nodes_ = std::move(entries);
  }

  // Each reads what the given entries lack, in one round of calls in flight.
  void readBasics(const std::vector<NodeFacts*>& nodes);
  // Children of an element that manages its descendants are listed only when they are few: the
  // rest are left unread and marked (see NodeFacts::tooManyChildren).
  void readChildren(const std::vector<NodeFacts*>& nodes);
  void readStates(const std::vector<NodeFacts*>& nodes);
  // Extents in screen coordinates: what the application answers, moved by the shift of its window
  // and by that of the subtree the element lies in (see placeChildren); absent where the window
  // cannot be placed.
  void readExtents(const std::vector<NodeFacts*>& nodes);
  // The extents the elements answer as they are, in one round of calls; absent for each that has
  // none or does not answer.
  std::vector<std::optional<Rect>> askExtents(const std::vector<AtspiRef>& refs);
  // What to add to an element's extents to put them where its window is on the screen (and to
  // subtract from a screen point before asking it what is there), read once per clear for each
  // window; none for toolkits that answer screen extents. GTK 4 (4.8) answers extents relative to
  // its window whatever coordinate type is asked. Absent when the element's window cannot be told
  // or placed.
  std::optional<Point> windowShift(const AtspiRef& ref);
  // The window's shift and that of the subtree the element lies in.
  std::optional<Point> shift(const AtspiRef& ref);
  // The top-level window an element lies in (itself for a window), by its ancestors; kept while
  // the bus is. Absent for an application, and when an ancestor does not answer.
  std::optional<AtspiRef> windowOf(const AtspiRef& ref);
  // Judges the subtree shifts of a container's measured children afresh, after their extents were
  // read, and moves their extents by them. A child takes its container's; a subtree is misplaced
  // where its root exactly fills the container that holds it as its only child, but at another
  // origin: the toolkit draws that subtree itself and places it apart from the container (seen in
  // LibreOffice 7.4 on GTK 3: its root pane and all it draws, 25 px above the GTK panel holding it,
  // as though its menu bar were not there, and its point queries the same). The container is the
  // one that lists the child: LibreOffice's root pane names another element as its parent.
  void placeChildren(const NodeFacts& container);
  // A child a hit test found lies in its parent's subtree: it takes the parent's subtree shift
  // where none was judged of it.
  void inheritShift(const AtspiRef& child, const AtspiRef& parent);
  // The parent roles and combo box entries that decide AX roles; needs the basics.
  void readRoleFacts(const std::vector<NodeFacts*>& nodes);
  // Text, numeric value and placeholder as the AX role calls for; needs the role facts.
  void readExtras(const std::vector<NodeFacts*>& nodes);

  // The children of a list, table or outline that are on screen (see isOnScreen), inside the
  // list's visible area. GTK 3 tree views call every cell showing, also those scrolled out of sight, so
  // the state alone does not tell. The rows on screen are taken to be consecutive children: a
  // long list is read only around them; of a table with too many children to list, the cells
  // between those at its visible corners. Needs the list's basics; absent when its children are
  // unread.
  std::optional<std::vector<AtspiRef>> visibleChildren(NodeFacts& list);
  // What an element answers is at a screen point, asked with the element's shift taken off (see
  // shift): a child, itself or the null object; absent when it does not answer or cannot be placed.
  std::optional<AtspiRef> childAt(const AtspiRef& ref, Point point);

  // The AX role of an entry whose role facts are read.
  AXRole axRoleOf(const NodeFacts& node) const;
  // Whether an application timed out since the last clear; nothing more is asked of it then.
  bool silent(const std::string& bus) const { return silent_.contains(bus); }

  // A call to an element with its application's time-out.
  BusCall call(const AtspiRef& ref, std::string interface, std::string method, std::string replyType,
               GVariant* parameters = nullptr);
  // Makes the calls in flight at once, except those to silent applications, which fail at once.
  // An application that timed out before is suspect: it is first pinged with a short time-out,
  // and is silent if it does not answer, so that a hung application costs one time-out and then
  // only a short probe per read, and one that answers again is asked as before.
  std::vector<BusReply> callAll(std::vector<BusCall>& calls);
  // Whether an application answers a ping within its time-out; one that does not is silent.
  bool answers(const std::string& bus);
  int timeoutMs(const std::string& bus) const { return timeoutMs_(bus); }
  // An element's states as the rest of the code reads them: GTK 4 (4.8) says "showing" of its
  // windows only, so in its applications what is "visible" counts as showing (what its window
  // does not show, the extents tell). LibreOffice 7.4 says of its formula bar's input line only
  // that it is defunct, while it shows and answers with the cell's formula inside: an element
  // that answers with that state alone counts as showing, and its extents tell where.
  uint64_t statesOf(const std::string& bus, uint64_t states);
  // Whether an application is a GTK 4 one, by the toolkit its root names; asked once per bus.
  bool gtk4(const std::string& bus);

 private:
  void probeSuspects(const std::vector<BusCall>& calls);
  // The part of a list on screen; absent when its extents are unknown.
  std::optional<Rect> visibleArea(NodeFacts& list);
  // The index among a list's read children of the child at a point.
  std::optional<size_t> childIndexAt(NodeFacts& list, Point point);

  AtspiBus& bus_;
  std::function<int(const std::string&)> timeoutMs_;
  std::function<std::optional<Point>(const AtspiRef&)> windowShiftOf_;
  // The shifts of the windows read since the last clear.
  std::unordered_map<AtspiRef, std::optional<Point>, AtspiRefHash> windowShifts_;
  // The window of each element whose window was found; kept while the bus is.
  std::unordered_map<AtspiRef, AtspiRef, AtspiRefHash> windowOf_;
  // The elements found in a misplaced subtree, with its shift; kept while the bus is, since a
  // plain read measures an element without its ancestors.
  std::unordered_map<AtspiRef, Point, AtspiRefHash> subtreeShifts_;
  // What gtk4() found, kept while the bus is.
  std::unordered_map<std::string, bool> gtk4_;
  FactsEntries nodes_;
  // The entry node() answered last.
  NodeFacts* last_ = nullptr;
  std::unordered_set<std::string> silent_;
  std::unordered_set<std::string> suspects_;
};

// Whether a reference names no object.
bool isNullRef(const AtspiRef& ref);

}  // namespace quorl
