#include "accessibility/ax_reader.h"

#include <charconv>
#include <set>
#include <variant>

#include "apps/sys.h"
#include "platform/ax_names.h"
#include "protocol/helper_error.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

// Every accessibility call waits at most this long for the application that owns the element.
constexpr double messagingTimeout = 1.5;

// The roles whose value the snapshot carries.
bool carriesValue(std::string_view role) {
  static const std::set<std::string_view, std::less<>> roles{
      ax_role::textArea, ax_role::textField, ax_role::staticText, ax_role::comboBox, ax_role::checkBox,
      ax_role::radioButton, ax_role::heading, ax_role::slider, ax_role::popUpButton};
  return roles.contains(role);
}

bool carriesExpanded(std::string_view role) { return role == ax_role::row || role == ax_role::disclosureTriangle; }

// A number as the platform prints it: integers without a fraction ("1"), anything else in the
// shortest form that reads back as the same double ("0.5").
std::string numberText(double number) {
  char buffer[32];
  std::to_chars_result end;
  if (std::optional<int64_t> integer = integralBelow9e15(number)) {
    end = std::to_chars(buffer, buffer + sizeof buffer, *integer);
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, number);
  }
  return std::string(buffer, end.ptr);
}

// The element a value holds; empty for any other value.
Element asElement(const std::optional<AXValue>& value) {
  if (!value) return {};
  if (const Element* element = std::get_if<Element>(&*value)) return *element;
  return {};
}

}  // namespace

HelperError staleRef(int64_t ref, std::string_view problem) {
  return HelperError(HelperError::Code::staleRef,
                     "[ref=" + std::to_string(ref) + "] " + std::string(problem) + ": read the window again");
}

// One run of `tree`: the node budget and the element and role lists it fills in pre-order.
struct AXReader::TreeRead {
  AXReader& reader;
  const OutlineCaps& caps;
  const Cancellation& cancel;
  int64_t budget;
  Snapshot snapshot{};

  // No node once the budget is spent.
  std::optional<AXNode> node(const Element& element, int64_t depth) {
    if (budget < 1) return std::nullopt;
    --budget;
    if (budget % 200 == 0) cancel.check();

    AXNode node{.handle = static_cast<int64_t>(snapshot.elements.size()),
                .role = reader.string(element, ax_attribute::role).value_or(std::string(ax_role::unknown))};
    snapshot.elements.push_back(element);
    snapshot.roles.push_back(node.role);

    node.subrole = reader.string(element, ax_attribute::subrole);
    node.title = reader.string(element, ax_attribute::title);
    node.description = reader.string(element, ax_attribute::description);
    // A password field's value is never asked for, so its text never leaves the application.
    if (carriesValue(node.role) && !isSecureField(node.role, node.subrole)) {
      node.value = reader.string(element, ax_attribute::value);
    }
    node.placeholder = reader.string(element, ax_attribute::placeholderValue);
    node.enabled = reader.boolean(element, ax_attribute::enabled).value_or(true);
    node.focused = reader.boolean(element, ax_attribute::focused).value_or(false);
    node.selected = reader.boolean(element, ax_attribute::selected).value_or(false);
    if (carriesExpanded(node.role)) node.expanded = reader.boolean(element, ax_attribute::expanded);

    if (depth < caps.maxDepth) {
      for (const Element& child : reader.children(element, node.role)) {
        std::optional<AXNode> childNode = this->node(child, depth + 1);
        if (!childNode) break;
        node.children.push_back(std::move(*childNode));
      }
    }
    return node;
  }
};

AXReader::AXReader(Accessibility& accessibility, RunningApplications& applications)
    : accessibility_(accessibility), applications_(applications), systemWide_(accessibility.systemWide()) {
  accessibility_.setMessagingTimeout(systemWide_, messagingTimeout);
}

AXNode AXReader::tree(const Element& root, const OutlineCaps& caps, const Cancellation& cancel) {
  TreeRead read{*this, caps, cancel, caps.maxNodes};
  std::optional<AXNode> node;
  {
    TreeReadScope scope(accessibility_, root);
    node = read.node(root, 0);
  }
  pending_ = std::move(read.snapshot);
  if (!node) return AXNode{.handle = 0, .role = std::string(ax_role::window)};
  return std::move(*node);
}

void AXReader::adopt(const std::map<int64_t, int64_t>& refs) {
  if (!pending_) return;
  current_ = std::move(*pending_);
  pending_.reset();
  refs_ = refs;
}

void AXReader::forget() {
  current_ = {};
  refs_.clear();
}

Element AXReader::element(int64_t ref) {
  auto entry = refs_.find(ref);
  if (entry == refs_.end() || entry->second < 0 ||
      entry->second >= static_cast<int64_t>(current_.elements.size())) {
    throw staleRef(ref, "is not in the latest outline");
  }
  auto handle = static_cast<size_t>(entry->second);
  const Element& element = current_.elements[handle];
  std::optional<AXValue> role = accessibility_.attribute(element, ax_attribute::role);
  const std::string* text = role ? std::get_if<std::string>(&*role) : nullptr;
  if (!text || *text != current_.roles[handle]) throw staleRef(ref, "is gone or changed");
  return element;
}

std::optional<Element> AXReader::focus() { return accessibility_.focusedElement(); }

Element AXReader::focused() { return focus().value_or(Element{}); }

std::optional<std::string> AXReader::string(const Element& element, std::string_view attribute) {
  std::optional<AXValue> value = accessibility_.attribute(element, attribute);
  if (!value) return std::nullopt;
  if (std::string* text = std::get_if<std::string>(&*value)) return std::move(*text);
  if (const double* number = std::get_if<double>(&*value)) return numberText(*number);
  return std::nullopt;
}

std::optional<bool> AXReader::boolean(const Element& element, std::string_view attribute) {
  std::optional<AXValue> value = accessibility_.attribute(element, attribute);
  if (!value) return std::nullopt;
  if (const bool* flag = std::get_if<bool>(&*value)) return *flag;
  if (const double* number = std::get_if<double>(&*value)) return *number != 0;
  return std::nullopt;
}

std::vector<Element> AXReader::children(const Element& element, std::string_view role) {
  auto list = [&](std::string_view attribute) -> std::optional<std::vector<Element>> {
    std::optional<AXValue> value = accessibility_.attribute(element, attribute);
    if (!value) return std::nullopt;
    if (auto* elements = std::get_if<std::vector<Element>>(&*value)) return std::move(*elements);
    return std::nullopt;
  };
  // Only the visible rows of long tables and lists, so that they do not fill the node budget.
  // An empty list of visible rows counts: nothing of the list is on screen.
  if (role == ax_role::table || role == ax_role::outline || role == ax_role::list) {
    if (auto rows = list(ax_attribute::visibleRows)) return std::move(*rows);
    if (auto shown = list(ax_attribute::visibleChildren)) return std::move(*shown);
  }
  if (auto all = list(ax_attribute::children)) return std::move(*all);
  return {};
}

std::optional<Rect> AXReader::frame(const Element& element) {
  std::optional<AXValue> position = accessibility_.attribute(element, ax_attribute::position);
  std::optional<AXValue> size = accessibility_.attribute(element, ax_attribute::size);
  const Point* origin = position ? std::get_if<Point>(&*position) : nullptr;
  const Size* extent = size ? std::get_if<Size>(&*size) : nullptr;
  if (!origin || !extent) return std::nullopt;
  return Rect{origin->x, origin->y, extent->width, extent->height};
}

std::vector<RoleInfo> AXReader::chain(const Element& element, int64_t max) {
  std::vector<RoleInfo> list;
  Element current = element;
  while (current && static_cast<int64_t>(list.size()) < max) {
    list.push_back({string(current, ax_attribute::role).value_or(""), string(current, ax_attribute::subrole)});
    if (static_cast<int64_t>(list.size()) < max) {
      current = asElement(accessibility_.attribute(current, ax_attribute::parent));
    }
  }
  return list;
}

bool AXReader::isWithin(const Element& element, const Element& other, int64_t max) {
  if (max <= 0 || !element || !other) return false;
  if (element == other) return true;
  Element current = element;
  for (int64_t compared = 0; compared < max - 1; ++compared) {
    current = asElement(accessibility_.attribute(current, ax_attribute::parent));
    if (!current) return false;
    if (current == other) return true;
  }
  return false;
}

Element AXReader::window(int32_t pid) {
  Element application = accessibility_.applicationElement(pid);
  if (!application) return {};
  accessibility_.setMessagingTimeout(application, messagingTimeout);
  for (std::string_view attribute : {ax_attribute::focusedWindow, ax_attribute::mainWindow}) {
    if (Element window = asElement(accessibility_.attribute(application, attribute))) return window;
  }
  std::optional<AXValue> windows = accessibility_.attribute(application, ax_attribute::windows);
  const auto* list = windows ? std::get_if<std::vector<Element>>(&*windows) : nullptr;
  if (list && !list->empty()) return list->front();
  return {};
}

JSON AXReader::inspect(const Element& element) {
  // The chain starts with the element's own role and subrole, so they are read once.
  std::vector<RoleInfo> roles = chain(element, 8);
  RoleInfo own = roles.empty() ? RoleInfo{} : roles.front();
  JSON result = JSON::object({
      {"kind", classify(roles)},
      {"role", graphemePrefix(own.role, 64)},
      {"secure", isSecureField(own.role, own.subrole)},
  });
  if (own.subrole) result.set("subrole", graphemePrefix(*own.subrole, 64));
  std::optional<std::string> title = string(element, ax_attribute::title);
  std::string name = cleanLine(title ? title : string(element, ax_attribute::description), 200);
  if (!name.empty()) result.set("name", name);
  if (std::optional<Rect> rect = frame(element)) result.set("frame", toJSON(*rect));
  if (std::optional<int32_t> pid = accessibility_.pid(element)) {
    if (std::optional<AppRef> app = Sys::appRef(applications_, *pid)) result.set("app", app->json());
  }
  return result;
}

}  // namespace quorl
