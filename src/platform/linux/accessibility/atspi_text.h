#pragma once

// The text of elements as a person reads it. Browsers and office suites put one
// U+FFFC (the object replacement character) in a container's text for each
// child that is an object of its own (a link inside a paragraph, a field inside
// a label); a reader shows the children's text there, never the character.

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/accessibility/atspi_facts.h"

namespace quorl {

// Whether a text holds anything but embedded objects and white space: what
// makes a section of a web page a piece of text rather than a box around other
// elements.
bool hasOwnText(std::string_view text);

// The text with its k-th embedded object replaced by `objectTexts[k]`; the
// objects are only dropped when their number is not that of the texts.
std::string withObjectsReplaced(std::string_view text, const std::vector<std::string>& objectTexts);

// Reads the text of the entries that have none yet and give it (not editable,
// not a password field), in one round of calls in flight.
void readTexts(AtspiFacts& facts, const std::vector<NodeFacts*>& nodes);

// An element's text as read (node.text), its embedded objects replaced by the
// text of the children they stand for, asked for as needed. Editable and
// password children give nothing: their text is what the user typed, read from
// the field itself.
std::string displayedText(AtspiFacts& facts, NodeFacts& node);

}  // namespace quorl
