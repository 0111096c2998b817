#include "accessibility/outline.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/ax_names.h"
#include "text/unicode_text.h"

namespace quorl {
namespace {

enum class Walk { goOn, stop };

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

class OutlineRenderer {
 public:
  explicit OutlineRenderer(const OutlineCaps& caps) : caps_(caps) {}

  Outline render(const AXNode& window, std::string_view appName) {
    std::string header = "window ";
    appendQuoted(header, cleanLine(window.title, 200));
    header += " (";
    header += cleanLine(appName, 100);
    header += ')';
    // The header is always shown, even when it alone is over the budget.
    used_ = static_cast<int64_t>(graphemeCount(header)) + 1;
    text_ = std::move(header);
    for (const AXNode& child : window.children) {
      if (walk(child, 0, 1) == Walk::stop) break;
    }
    if (truncated_) {
      text_ += "\n… (cut at " + std::to_string(caps_.maxChars) +
               " characters: read a smaller part of the window, or use text mode)";
    }
    return Outline{std::move(text_), std::move(refs_), truncated_};
  }

 private:
  Walk walk(const AXNode& node, int64_t indent, int64_t depth) {
    if (depth > caps_.maxDepth || skippedRoles().contains(node.role)) return Walk::goOn;
    const auto kind = controlKind(node.role, node.subrole);
    const auto words = roleWords(node);
    const std::string name = words ? displayName(node) : std::string();
    const bool hasLine = words && !(name.empty() && nameOnlyRoles().contains(node.role));
    if (hasLine) {
      const int64_t ref = static_cast<int64_t>(refs_.size()) + 1;
      if (!emit(line(node, indent, *words, name, kind, ref))) return Walk::stop;
      if (kind) refs_.emplace(ref, node.handle);
    }
    for (const AXNode& child : node.children) {
      if (walk(child, hasLine ? indent + 1 : indent, depth + 1) == Walk::stop) return Walk::stop;
    }
    return Walk::goOn;
  }

  static std::string line(const AXNode& node, int64_t indent, std::string_view words, std::string_view name,
                          std::optional<std::string_view> kind, int64_t ref) {
    std::string line(static_cast<std::size_t>(2 * indent), ' ');
    line += "- ";
    line += words;
    if (!name.empty()) {
      line += ' ';
      appendQuoted(line, name);
    }
    if (kind) {
      line += " [ref=";
      line += std::to_string(ref);
      line += ']';
    }

    bool anyState = false;
    auto state = [&](std::string_view word) {
      line += anyState ? ", " : " (";
      line += word;
      anyState = true;
    };
    // A disclosure triangle is a toggle without a checked state; it shows expanded/collapsed.
    if (kind == "toggle" && node.role != ax_role::disclosureTriangle) {
      state(node.value == "1" ? "checked" : "unchecked");
    }
    if (!node.enabled) state("disabled");
    if (node.selected) state("selected");
    if (node.focused) state("focused");
    if (node.expanded) state(*node.expanded ? "expanded" : "collapsed");
    if (anyState) line += ')';

    if ((kind == "text_field" || node.role == ax_role::slider) && !isSecureField(node.role, node.subrole)) {
      if (const std::string value = cleanLine(node.value, 300); !value.empty()) {
        line += ": ";
        appendQuoted(line, value);
      } else if (const std::string placeholder = cleanLine(node.placeholder, 200); !placeholder.empty()) {
        line += " placeholder ";
        appendQuoted(line, placeholder);
      }
    }
    return line;
  }

  // Appends the line when it fits the budget; otherwise the rendering is over.
  bool emit(const std::string& line) {
    const int64_t cost = static_cast<int64_t>(graphemeCount(line)) + 1;
    if (used_ + cost > caps_.maxChars) {
      truncated_ = true;
      return false;
    }
    text_ += '\n';
    text_ += line;
    used_ += cost;
    return true;
  }

  const OutlineCaps& caps_;
  std::string text_;
  int64_t used_ = 0;
  bool truncated_ = false;
  std::map<int64_t, int64_t> refs_;
};

// Text mode reads deeper than any outline; this limit is its own, not the caller's.
constexpr int64_t textMaxDepth = 60;

class TextRenderer {
 public:
  explicit TextRenderer(int64_t maxChars) : maxChars_(maxChars) {}

  TextReading render(const AXNode& window) {
    // A title cut by the budget ends the reading like any other piece: nothing may follow a cut.
    if (add(cleanLine(window.title, 200)) == Walk::goOn) {
      for (const AXNode& child : window.children) {
        if (walk(child, 1) == Walk::stop) break;
      }
    }
    return TextReading{std::move(text_), truncated_};
  }

 private:
  Walk walk(const AXNode& node, int64_t depth) {
    if (depth > textMaxDepth || skippedRoles().contains(node.role) || isSecureField(node.role, node.subrole)) {
      return Walk::goOn;
    }
    if (const auto piece = ownPiece(node); piece && add(*piece) == Walk::stop) return Walk::stop;
    for (const AXNode& child : node.children) {
      if (walk(child, depth + 1) == Walk::stop) return Walk::stop;
    }
    return Walk::goOn;
  }

  // Values and titles are read as they are: text mode keeps their line breaks.
  static std::optional<std::string> ownPiece(const AXNode& node) {
    const std::string_view role = node.role;
    if (role == ax_role::staticText || role == ax_role::heading) return node.value ? node.value : node.title;
    if (role == ax_role::textArea || role == ax_role::textField || role == ax_role::comboBox ||
        role == ax_role::searchField) {
      return node.value;
    }
    if (role == ax_role::button || role == ax_role::link || role == ax_role::menuButton ||
        role == ax_role::popUpButton || role == ax_role::checkBox || role == ax_role::radioButton) {
      return displayName(node);
    }
    return std::nullopt;
  }

  Walk add(std::string_view text) {
    // White_Space is exactly categories Zs, Zl, Zp with U+0009 to U+000D and U+0085.
    const std::string_view piece = trimWhiteSpace(text);
    if (piece.empty()) return Walk::goOn;
    const int64_t cost = static_cast<int64_t>(graphemeCount(piece)) + 1;
    if (used_ + cost > maxChars_) {
      // The last piece is cut to the room left, without an ellipsis.
      if (const int64_t room = maxChars_ - used_ - 1; room > 0) {
        append(graphemePrefix(piece, static_cast<std::size_t>(room)));
      }
      truncated_ = true;
      return Walk::stop;
    }
    append(piece);
    used_ += cost;
    return Walk::goOn;
  }

  void append(std::string_view piece) {
    if (!text_.empty()) text_ += '\n';
    text_ += piece;
  }

  int64_t maxChars_;
  std::string text_;
  int64_t used_ = 0;
  bool truncated_ = false;
};

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendQuoted(out, text);
  return out;
}

Outline renderOutline(const AXNode& window, std::string_view appName, const OutlineCaps& caps) {
  return OutlineRenderer(caps).render(window, appName);
}

TextReading renderText(const AXNode& window, int64_t maxChars) {
  return TextRenderer(maxChars).render(window);
}

}  // namespace quorl
