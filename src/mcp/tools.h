#pragma once

// How one tool call becomes a command of the engine: the rules every tool shares. Pure rules: no
// queue, no I/O.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "mcp/launch_options.h"
#include "mcp/tool_table.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl {

// A tools/call naming no tool: answered as JSON-RPC error -32602 with this message.
struct UnknownTool : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The long side of a screenshot when the call names none, and the bounds no screenshot passes.
inline constexpr int64_t defaultScreenshotEdge = 1568;
inline constexpr int64_t largestScreenshotEdge = 1999;
inline constexpr int64_t screenshotMaxPixels = 1'150'000;
// Base64 of this many PNG bytes is 1,000,000 characters.
inline constexpr int64_t screenshotMaxPngBytes = 750'000;

// The tool definitions of tools/list, in their fixed order.
const JSON::Array& toolDefinitions();

// What a tool call becomes: a command to queue, or at once an error result whose text tells
// the model what to do (arguments that break a rule, an application that is not allowed, pixels
// without a screenshot).
using CallPlan = std::variant<PlannedCall, std::string>;

// Throws UnknownTool for a name no tool has. `screenshot` is the latest screenshot, if any.
CallPlan planCall(std::string_view tool, const JSON& arguments, const McpOptions& options,
                  const std::optional<Screenshot>& screenshot);

// Throws ArgumentError naming the first argument that breaks the schema. Understands the part of
// JSON Schema the tools use: type, properties, required, additionalProperties, enum, minimum,
// maximum, minLength.
void checkArguments(const JSON& schema, const JSON& arguments, const std::string& path = "arguments");

// A screenshot pixel as a global point through the screenshot's record, and back.
Point pointFromPixels(const ScreenshotRecord& record, double x, double y);
Point pixelsFromPoint(const ScreenshotRecord& record, Point point);
// The record of a "capture" result; absent when it has none that reads.
std::optional<ScreenshotRecord> recordFrom(const JSON& captureResult);

// The text of the error result for an application that the launch arguments do not allow.
std::string notAllowedText(std::string_view app, const McpOptions& options);

}  // namespace quorl
