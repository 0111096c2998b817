#include "mcp/tools.h"

namespace quorl {
namespace {

// One JSON text per tool: it reads like the tools/list answer it becomes.
constexpr std::string_view definitions[] = {
    R"({"name": "list_apps", "title": "List apps",
        "description": "Lists the running applications with their bundle ids, which one is in front, and whether this server may use each (allowed).",
        "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
    R"({"name": "app_info", "title": "App info",
        "description": "Describes one allowed application: whether it runs, its name, path and windows.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application."}},
          "required": ["app"], "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
    R"({"name": "open_app", "title": "Open app",
        "description": "Opens an allowed application, or brings it to the front when it already runs.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application."}},
          "required": ["app"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
    R"({"name": "read_window", "title": "Read window",
        "description": "Reads the front window of an allowed application as an outline in which every actionable element carries [ref=N], or as plain text. Refs stay valid until the next read_window.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application; default: the allowed application in front."},
            "mode": {"type": "string", "enum": ["outline", "text"], "description": "outline (default, with refs) or text."},
            "maxChars": {"type": "integer", "minimum": 1, "maximum": 200000, "description": "Longest answer in characters; default 20000."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
    R"({"name": "screenshot", "title": "Screenshot",
        "description": "A PNG of the display that shows the allowed application in front; only allowed applications are drawn. x and y of click, scroll, drag and inspect are pixels of the latest screenshot.",
        "inputSchema": {"type": "object", "properties": {
            "app": {"type": "string", "minLength": 1, "description": "Bundle id of an allowed application to show; default: all allowed applications."},
            "maxEdge": {"type": "integer", "minimum": 200, "maximum": 1999, "description": "Longest side in pixels; default 1568."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": false, "openWorldHint": false}})",
    R"({"name": "inspect", "title": "Inspect element",
        "description": "Describes one element: by ref from read_window, at screenshot pixels x and y, or the focused one.",
        "inputSchema": {"type": "object", "properties": {
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window."},
            "x": {"type": "number", "description": "Pixel column in the latest screenshot."},
            "y": {"type": "number", "description": "Pixel row in the latest screenshot."},
            "focused": {"type": "boolean", "description": "true: the element with the keyboard focus."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
    R"({"name": "click", "title": "Click",
        "description": "Clicks an element by ref from read_window, or the screenshot pixel x, y.",
        "inputSchema": {"type": "object", "properties": {
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window."},
            "x": {"type": "number", "description": "Pixel column in the latest screenshot."},
            "y": {"type": "number", "description": "Pixel row in the latest screenshot."},
            "button": {"type": "string", "enum": ["left", "right"], "description": "Default left."},
            "count": {"type": "integer", "minimum": 1, "maximum": 3, "description": "2 for a double click; default 1."}},
          "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
    R"({"name": "type_text", "title": "Type text",
        "description": "Types text exactly as given into the focused element, or into the element ref first focuses. Line breaks press Return.",
        "inputSchema": {"type": "object", "properties": {
            "text": {"type": "string", "description": "The text to type."},
            "ref": {"type": "integer", "minimum": 1, "description": "A text field ref from the latest read_window."},
            "submit": {"type": "boolean", "description": "true: press Return afterwards."}},
          "required": ["text"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
    R"({"name": "press_key", "title": "Press key",
        "description": "Presses one key or combination, such as return, escape, tab, down, cmd+s or ctrl+shift+t.",
        "inputSchema": {"type": "object", "properties": {
            "key": {"type": "string", "minLength": 1, "description": "Modifiers and a key joined by +."}},
          "required": ["key"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
    R"({"name": "scroll", "title": "Scroll",
        "description": "Scrolls at an element by ref, at screenshot pixels x, y, or where the pointer is.",
        "inputSchema": {"type": "object", "properties": {
            "direction": {"type": "string", "enum": ["up", "down", "left", "right"]},
            "ref": {"type": "integer", "minimum": 1, "description": "A ref from the latest read_window."},
            "x": {"type": "number", "description": "Pixel column in the latest screenshot."},
            "y": {"type": "number", "description": "Pixel row in the latest screenshot."},
            "amount": {"type": "integer", "minimum": 1, "maximum": 100, "description": "Lines; default most of a page."}},
          "required": ["direction"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": false, "idempotentHint": false, "openWorldHint": true}})",
    R"({"name": "drag", "title": "Drag",
        "description": "Drags with the left button from one screenshot pixel to another.",
        "inputSchema": {"type": "object", "properties": {
            "from": {"type": "object", "properties": {"x": {"type": "number"}, "y": {"type": "number"}},
                     "required": ["x", "y"], "additionalProperties": false, "description": "Start, in screenshot pixels."},
            "to": {"type": "object", "properties": {"x": {"type": "number"}, "y": {"type": "number"}},
                   "required": ["x", "y"], "additionalProperties": false, "description": "End, in screenshot pixels."}},
          "required": ["from", "to"], "additionalProperties": false},
        "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false, "openWorldHint": true}})",
    R"({"name": "desktop_state", "title": "Desktop state",
        "description": "What the desktop looks like now: front app and window, pointer, displays, lock state, secure input, permissions, and how long ago a person last used the computer.",
        "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false},
        "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true, "openWorldHint": false}})",
};

}  // namespace

const JSON::Array& toolDefinitions() {
  static const JSON::Array tools = [] {
    JSON::Array list;
    for (std::string_view text : definitions) list.push_back(JSON::parse(text));
    return list;
  }();
  return tools;
}

}  // namespace quorl
