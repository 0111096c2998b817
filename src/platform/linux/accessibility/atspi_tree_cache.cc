#include "platform/linux/accessibility/atspi_tree_cache.h"

#include <algorithm>

#include "platform/linux/accessibility/atspi_shown.h"
#include "platform/linux/accessibility/atspi_visibility.h"

namespace quorl {
namespace {

// At most this many applications' trees are kept; the least recently used goes first.
constexpr size_t maxKept = 8;
// The event counts of at most this many applications without a kept tree are remembered; beyond
// that they are forgotten, and such an application is read afresh until it sends an event again.
constexpr size_t maxCounted = 256;

}  // namespace

AtspiTreeCache::AtspiTreeCache(AtspiBus& bus, AtspiFacts& facts, std::function<std::vector<WindowRecord>()> screenWindows)
    : bus_(bus), facts_(facts), screenWindows_(std::move(screenWindows)) {}

void AtspiTreeCache::take(const BusSignal& signal) {
  if (signal.member == "NameOwnerChanged") {
    // A registry started anew had none of our listeners: what an application did not tell
    // meanwhile may have changed, and one is trusted again only once it has sent an event since.
    ++registryChanges_;
    events_.clear();
    return;
  }
  if (signal.sender.empty()) return;
  ++events_[signal.sender];
  if (events_.size() <= maxCounted) return;
  std::erase_if(events_, [&](const auto& entry) {
    return !kept_.contains(entry.first) && !(reading_ && reading_->root.bus == entry.first);
  });
}

void AtspiTreeCache::clear() {
  events_.clear();
  kept_.clear();
  reading_.reset();
}

AtspiTreeCache::Stamp AtspiTreeCache::stampNow(const AtspiRef& root) {
  std::vector<WindowPlace> windows;
  for (const WindowRecord& window : screenWindows_()) {
    windows.push_back(WindowPlace{window.id, window.frame, window.layer, window.onScreen});
  }
  // Every event sent before now is in once the signals are taken: the window list is read first,
  // so that an application answering a change of its window has told of it by then.
  bus_.takeSignals();
  auto counted = events_.find(root.bus);
  return Stamp{root, counted == events_.end() ? 0 : counted->second, registryChanges_, std::move(windows)};
}

bool AtspiTreeCache::stillValid(const Kept& kept) {
  const AtspiRef& root = kept.stamp.root;
  auto cachedRoot = kept.facts.find(root);
  if (cachedRoot == kept.facts.end() || !cachedRoot->second.statesRead) return false;
  NodeFacts& probe = facts_.node(root);
  facts_.readStates({&probe});
  if (!probe.statesRead || probe.states != cachedRoot->second.states) return false;
  Stamp now = stampNow(root);
  return now.events == kept.stamp.events && now.registryChanges == kept.stamp.registryChanges &&
         now.windows == kept.stamp.windows && unmoved(kept.sentinels);
}

std::vector<AtspiTreeCache::Sentinel> AtspiTreeCache::sentinels() {
  std::vector<Sentinel> found;
  auto add = [&](const AtspiRef& ref) {
    const NodeFacts* node = facts_.find(ref);
    // As the application answers them, before the shift that places them on the screen.
    const std::optional<Point> by = facts_.shift(ref);
    if (!node || !node->extents || !by) return;
    const Rect& at = *node->extents;
    found.push_back(Sentinel{ref, Rect{at.x - by->x, at.y - by->y, at.width, at.height}});
  };
  for (NodeFacts* node : facts_.entries()) {
    if (!node->shownChildren || node->shownChildren->empty()) continue;
    if (!clipsChildren(node->role) && !readAroundVisiblePart(facts_, *node)) continue;
    add(node->shownChildren->front());
    if (node->shownChildren->size() > 1) add(node->shownChildren->back());
  }
  return found;
}

bool AtspiTreeCache::unmoved(const std::vector<Sentinel>& sentinels) {
  std::vector<AtspiRef> refs;
  for (const Sentinel& sentinel : sentinels) refs.push_back(sentinel.ref);
  std::vector<std::optional<Rect>> now = facts_.askExtents(refs);
  for (size_t i = 0; i < sentinels.size(); ++i) {
    if (now[i] != sentinels[i].answered) return false;
  }
  return true;
}

bool AtspiTreeCache::begin(const AtspiRef& root) {
  reading_.reset();
  auto found = kept_.find(root.bus);
  if (found != kept_.end() && found->second.stamp.root == root && stillValid(found->second)) {
    reading_ = std::move(found->second.stamp);
    facts_.restoreEntries(std::move(found->second.facts));
    kept_.erase(found);
    ++served_;
    return true;
  }
  if (found != kept_.end()) kept_.erase(found);
  reading_ = stampNow(root);
  return false;
}

void AtspiTreeCache::end() {
  if (!reading_) return;
  Stamp stamp = std::move(*reading_);
  reading_.reset();
  const std::string& bus = stamp.root.bus;
  if (stamp.events == 0 || facts_.silent(bus)) return;
  bus_.takeSignals();
  if (events_[bus] != stamp.events || registryChanges_ != stamp.registryChanges) return;
  std::vector<Sentinel> found = sentinels();
  FactsEntries facts = facts_.takeEntries();
  bool oneApplication = std::all_of(facts.begin(), facts.end(),
                                    [&](const auto& entry) { return entry.second.ref.bus == bus; });
  if (oneApplication) keep(std::move(stamp), std::move(facts), std::move(found));
}

void AtspiTreeCache::keep(Stamp stamp, FactsEntries facts, std::vector<Sentinel> sentinels) {
  if (kept_.size() >= maxKept) {
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    kept_.erase(oldest);
  }
  std::string bus = stamp.root.bus;
  kept_.insert_or_assign(std::move(bus), Kept{std::move(stamp), std::move(facts), std::move(sentinels), ++uses_});
}

}  // namespace quorl
