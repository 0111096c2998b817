#pragma once

// How the engine's answer to a tool call reads to the model: text first, a one-line summary of
// the desktop at the end of every text, and the full facts under our key in _meta. Where a result
// has structured data, it carries the same text under "text": some hosts show only that.

#include <optional>
#include <string>
#include <string_view>

#include "mcp/launch_options.h"
#include "mcp/tool_table.h"
#include "protocol/json.h"
#include "protocol/response.h"

namespace quorl {

// The _meta key of the facts snapshot on every tool result.
inline constexpr std::string_view factsMetaKey = "computer.quorl/facts";

// The CallToolResult of the response to a call of `tool` with these arguments; an error naming
// cause and fix while the display cannot be reached. `latest` is the latest screenshot, the one
// this call took if it took one.
JSON toolResult(std::string_view tool, const JSON& arguments, const Response& response, const McpOptions& options,
                const std::optional<Screenshot>& latest);
// An isError result with this text and, when given, structured data; with the facts line and
// _meta of the snapshot when there is one.
JSON errorResult(std::string text, const std::optional<JSON>& facts, const McpOptions& options,
                 std::optional<JSON> data = std::nullopt);
// Pieces of the results' text: a string member or the fallback, a number with one decimal, and
// "Name (bundle id)" of an application object.
std::string stringOr(const JSON& object, std::string_view key, std::string fallback = "");
std::string decimal(double value);
std::string appName(const JSON* app);
// Whether an application object names an application of the allow-list.
bool allowedApp(const JSON* app, const McpOptions& options);
// The facts as the model may see them: the front window's title only when its application is
// allowed (a mail subject or a document name of another application is not for the model).
std::optional<JSON> shownFacts(std::optional<JSON> facts, const McpOptions& options);
// Whether the facts say that no display can be reached (the backend could not open it).
bool displayUnreachable(const JSON& facts);
// The error text of every call while the display cannot be reached: what was found, and the fix.
std::string displayUnreachableText(const McpOptions& options);
// One line: front app and window, whether a person used the computer just now, lock state.
std::string factsSummary(const JSON& facts);

}  // namespace quorl
