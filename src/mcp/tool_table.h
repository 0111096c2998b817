#pragma once

// The MCP tools in one table: each row holds what tools/list shows of the tool, how its call
// becomes an engine command, and how the engine's result reads to the model.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/launch_options.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl {

// A call whose arguments break a rule of the tool: answered as an error result that the model
// reads, with this text naming the argument and the rule.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The latest screenshot: the id its text gives the model, and what its pixels cover.
struct Screenshot {
  int64_t id = 0;
  ScreenshotRecord record;
};

// A tool call turned into an engine command.
struct PlannedCall {
  std::string cmd;
  JSON::Object params;
  // Set when the call carried screenshot pixels: the layout they were taken under.
  std::optional<std::string> layoutHash;
};

// A tool call on its way to a command: the arguments, the latest screenshot, and the command a
// row's plan fills in.
struct Planner {
  const JSON& arguments;
  const std::optional<Screenshot>& screenshot;
  PlannedCall call;

  const JSON* argument(std::string_view key) const { return arguments.find(key); }
  bool has(std::string_view key) const { return arguments.find(key) != nullptr; }
  // Copies the argument into the command's params under `as` (default: its own name); when the
  // call lacks it, the fallback if there is one.
  void copy(std::string_view key, std::optional<JSON> fallback = std::nullopt, std::string_view as = {});
  // Maps screenshot pixels to a global point in the params: the arguments x and y to params x
  // and y when `key` is empty, else the object argument `key` to params `key`. Answers why the
  // pixels cannot be used, if they cannot: among others, when the call names a screenshot that
  // is not the latest.
  std::optional<std::string> copyPixels(std::string_view key = {});
};

// What the model reads of a successful call: the text, the structured result where it adds
// something, and the PNG of a screenshot.
struct ToolAnswer {
  std::string text;
  std::optional<JSON> data;
  std::optional<std::string> png;
};

struct Tool {
  std::string_view name;
  // False for the tools that touch no application and so need no allow-list.
  bool touchesApps;
  // The tools/list entry without its name, as JSON text: title, description, inputSchema,
  // annotations.
  std::string_view definition;
  // Fills in the command; answers a text when the call is to be refused with advice instead.
  // Throws ArgumentError for a rule the schema cannot state.
  std::optional<std::string> (*plan)(Planner&);
  // `latest` is the latest screenshot, the one this call took if it took one.
  ToolAnswer (*answer)(JSON result, const JSON& arguments, const McpOptions& options,
                       const std::optional<Screenshot>& latest);
};

// Every tool, in the order of tools/list.
const std::vector<Tool>& toolTable();
// The row of a tool; null for a name no tool has.
const Tool* findTool(std::string_view name);

}  // namespace quorl
