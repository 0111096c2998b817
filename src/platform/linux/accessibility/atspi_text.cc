#include "platform/linux/accessibility/atspi_text.h"

#include "text/unicode_text.h"

namespace quorl {
namespace {

constexpr std::string_view objectReplacement = "\xEF\xBF\xBC";

// How deep objects inside objects are followed at most.
constexpr int maxObjectDepth = 8;

bool givesItsText(const NodeFacts& child) {
  return child.basic && (child.interfaces & atspi_interface::text) && child.role != atspi_role::passwordText &&
         !(child.states & atspi_state::editable);
}

size_t objectCount(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find(objectReplacement); at != std::string_view::npos;
       at = text.find(objectReplacement, at + objectReplacement.size())) {
    ++count;
  }
  return count;
}

std::string textOf(AtspiFacts& facts, NodeFacts& node, int depth) {
  const std::string& text = *node.text;
  const size_t objects = objectCount(text);
  if (objects == 0) return text;
  std::vector<std::string> childTexts;
  if (depth < maxObjectDepth) {
    facts.readChildren({&node});
    std::vector<NodeFacts*> children;
    for (const AtspiRef& child : node.children.value_or(std::vector<AtspiRef>{})) {
      if (!isNullRef(child)) children.push_back(&facts.node(child));
    }
    facts.readBasics(children);
    // Chromium's runs of static text are children too, but part of the text, not objects in it.
    std::erase_if(children,
                  [](const NodeFacts* child) { return child->basic && child->role == atspi_role::staticText; });
    readTexts(facts, children);
    for (NodeFacts* child : children) {
      childTexts.push_back(givesItsText(*child) && child->text ? textOf(facts, *child, depth + 1) : std::string());
    }
  }
  return withObjectsReplaced(text, childTexts);
}

}  // namespace

void readTexts(AtspiFacts& facts, const std::vector<NodeFacts*>& nodes) {
  std::vector<NodeFacts*> todo;
  std::vector<BusCall> calls;
  for (NodeFacts* node : nodes) {
    if (node->text || !givesItsText(*node)) continue;
    todo.push_back(node);
    calls.push_back(facts.call(node->ref, ATSPI_DBUS_INTERFACE_TEXT, "GetText", "(s)", g_variant_new("(ii)", 0, -1)));
  }
  std::vector<BusReply> replies = facts.callAll(calls);
  for (size_t i = 0; i < todo.size(); ++i) {
    if (!replies[i].value) continue;
    const gchar* text = nullptr;
    g_variant_get(replies[i].value.get(), "(&s)", &text);
    todo[i]->text = text;
  }
}

bool hasOwnText(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t end = skipWhiteSpace(text, at);
    if (end != at) {
      at = end;
    } else if (text.substr(at, objectReplacement.size()) == objectReplacement) {
      at += objectReplacement.size();
    } else {
      return true;
    }
  }
  return false;
}

std::string withObjectsReplaced(std::string_view text, const std::vector<std::string>& objectTexts) {
  const bool matched = objectCount(text) == objectTexts.size();
  std::string out;
  size_t object = 0;
  size_t from = 0;
  for (size_t at = text.find(objectReplacement); at != std::string_view::npos;
       at = text.find(objectReplacement, from)) {
    out += text.substr(from, at - from);
    if (matched) out += objectTexts[object++];
    from = at + objectReplacement.size();
  }
  out += text.substr(from);
  return out;
}

std::string displayedText(AtspiFacts& facts, NodeFacts& node) {
  if (!node.text) return {};
  return textOf(facts, node, 0);
}

}  // namespace quorl
