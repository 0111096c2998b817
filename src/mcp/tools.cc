#include "mcp/tools.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

const JSON& definition(std::string_view tool) {
  for (const JSON& candidate : toolDefinitions()) {
    if (*candidate.find("name")->asString() == tool) return candidate;
  }
  throw InvalidParams("unknown tool " + std::string(tool));
}

bool hasType(const JSON& value, std::string_view type) {
  if (type == "object") return value.isObject();
  if (type == "string") return value.isString();
  if (type == "boolean") return value.isBool();
  if (type == "number") return value.isNumber();
  if (type == "integer") return value.asInt().has_value();
  return false;
}

std::string describe(const JSON& value) { return value.write(); }

JSON allowedList(const std::vector<std::string>& ids) {
  JSON::Array list(ids.begin(), ids.end());
  return JSON(std::move(list));
}

// The screenshot pixel of arguments `x`,`y` (or of an object such as "from") as a global point.
struct PixelMapper {
  const std::optional<ScreenshotRecord>& screenshot;
  std::optional<std::string> problem;

  std::optional<Point> map(const JSON& at, std::string_view name) {
    if (!screenshot) {
      problem = "no screenshot yet: x and y are pixels of the latest screenshot, so call screenshot first";
      return std::nullopt;
    }
    const double x = *at.find("x")->asDouble();
    const double y = *at.find("y")->asDouble();
    if (x < 0 || y < 0 || x >= static_cast<double>(screenshot->capturedW) ||
        y >= static_cast<double>(screenshot->capturedH)) {
      problem = std::string(name) + " is outside the latest screenshot, which is " +
                std::to_string(screenshot->capturedW) + "x" + std::to_string(screenshot->capturedH) +
                " pixels: use pixels inside it, or take a new screenshot";
      return std::nullopt;
    }
    return pointFromPixels(*screenshot, x, y);
  }
};

}  // namespace

void checkArguments(const JSON& schema, const JSON& arguments, const std::string& path) {
  if (const JSON* type = schema.find("type"); type && !hasType(arguments, *type->asString())) {
    const std::string& name = *type->asString();
    const bool vowel = name == "integer" || name == "object" || name == "array";
    throw InvalidParams(path + " must be " + (vowel ? "an " : "a ") + name);
  }
  if (const JSON* choices = schema.find("enum")) {
    const JSON::Array& list = *choices->asArray();
    if (std::ranges::find(list, arguments) == list.end()) {
      std::string names;
      for (const JSON& choice : list) names += (names.empty() ? "" : ", ") + *choice.asString();
      throw InvalidParams(path + " must be one of " + names);
    }
  }
  if (const JSON* minimum = schema.find("minimum"); minimum && *arguments.asDouble() < *minimum->asDouble()) {
    throw InvalidParams(path + " must be at least " + describe(*minimum));
  }
  if (const JSON* maximum = schema.find("maximum"); maximum && *arguments.asDouble() > *maximum->asDouble()) {
    throw InvalidParams(path + " must be at most " + describe(*maximum));
  }
  if (const JSON* minLength = schema.find("minLength"); minLength && arguments.asString()->empty()) {
    throw InvalidParams(path + " must not be empty");
  }
  const JSON::Object* object = arguments.asObject();
  if (!object) return;
  const JSON* properties = schema.find("properties");
  for (const auto& [key, value] : *object) {
    const JSON* property = properties ? properties->find(key) : nullptr;
    if (!property) throw InvalidParams(path + " has an unknown member " + key);
    checkArguments(*property, value, path + "." + key);
  }
  if (const JSON* required = schema.find("required")) {
    for (const JSON& key : *required->asArray()) {
      if (!object->contains(*key.asString())) throw InvalidParams(path + "." + *key.asString() + " is required");
    }
  }
}

Point pointFromPixels(const ScreenshotRecord& record, double x, double y) {
  return {record.bounds.x + x * record.bounds.width / static_cast<double>(record.capturedW),
          record.bounds.y + y * record.bounds.height / static_cast<double>(record.capturedH)};
}

std::optional<ScreenshotRecord> recordFrom(const JSON& captureResult) {
  const JSON* record = captureResult.find("record");
  const JSON* bounds = record ? record->find("bounds") : nullptr;
  if (!bounds) return std::nullopt;
  auto number = [](const JSON* object, std::string_view key) {
    const JSON* value = object->find(key);
    return value ? value->asDouble() : std::nullopt;
  };
  const auto id = number(record, "displayId"), scale = number(record, "scale");
  const auto width = number(record, "capturedW"), height = number(record, "capturedH");
  const auto x = number(bounds, "x"), y = number(bounds, "y"), w = number(bounds, "width"), h = number(bounds, "height");
  const JSON* hash = record->find("layoutHash");
  if (!id || !scale || !width || !height || !x || !y || !w || !h || !hash || !hash->isString() || *width < 1 ||
      *height < 1) {
    return std::nullopt;
  }
  return ScreenshotRecord(DisplayInfo{static_cast<uint32_t>(*id), Rect{*x, *y, *w, *h}, *scale},
                          PixelSize{static_cast<int64_t>(*width), static_cast<int64_t>(*height)}, *hash->asString());
}

std::string notAllowedText(std::string_view app, const McpOptions& options) {
  std::string text = options.allowed.empty() ? "no application is allowed yet"
                                             : std::string(app) + " is not an allowed application";
  text += ". Only the person can allow one, in the host's configuration of this server: add \"--allow\", \"" +
          std::string(app.empty() ? "BUNDLE_ID" : app) +
          "\" to its args, for example \"args\": [\"mcp\", \"--allow\", \"" +
          std::string(app.empty() ? "BUNDLE_ID" : app) + "\"], and restart the server.";
  if (!options.allowed.empty()) {
    std::string names;
    for (const std::string& id : options.allowed) names += (names.empty() ? "" : ", ") + id;
    text += " Allowed now: " + names + ".";
  }
  return text;
}

CallPlan planCall(std::string_view tool, const JSON& arguments, const McpOptions& options,
                  const std::optional<ScreenshotRecord>& screenshot) {
  const JSON& tool_ = definition(tool);
  checkArguments(*tool_.find("inputSchema"), arguments);
  auto argument = [&arguments](std::string_view key) { return arguments.find(key); };

  PlannedCall call;
  JSON::Object& params = call.params;
  if (tool == "list_apps") {
    call.cmd = "apps";
    return call;
  }
  if (tool == "desktop_state") {
    call.cmd = "facts";
    return call;
  }

  // Every other tool touches applications: the allow-list of the launch arguments, and an app
  // argument only narrows it.
  const JSON* app = argument("app");
  if (app && std::ranges::find(options.allowed, *app->asString()) == options.allowed.end()) {
    return notAllowedText(*app->asString(), options);
  }
  if (options.allowed.empty()) return notAllowedText("", options);
  params.emplace("allowedBundleIds", app ? JSON::array({*app}) : allowedList(options.allowed));
  if (options.safeOnly) {
    params.emplace("safeOnly", true);
    params.emplace("fullControlBundleIds", allowedList(options.fullControl));
  }

  PixelMapper pixels{screenshot, std::nullopt};
  // Copies x and y as mapped points; false when the mapping failed (pixels.problem says why).
  auto mapXY = [&]() {
    std::optional<Point> point = pixels.map(arguments, "x, y");
    if (!point) return false;
    params.insert_or_assign("x", point->x);
    params.insert_or_assign("y", point->y);
    call.layoutHash = screenshot->layoutHash;
    return true;
  };
  const bool hasRef = argument("ref") != nullptr;
  const bool hasX = argument("x") != nullptr, hasY = argument("y") != nullptr;
  if (hasX != hasY) throw InvalidParams("x and y go together");
  if (hasRef) params.emplace("ref", *argument("ref"));

  if (tool == "app_info") {
    call.cmd = "app_info";
    params.emplace("app", *app);
  } else if (tool == "open_app") {
    call.cmd = "open";
    params.emplace("bundleId", *app);
  } else if (tool == "read_window") {
    call.cmd = "read";
    params.emplace("mode", argument("mode") ? *argument("mode") : JSON("outline"));
    params.emplace("maxChars", argument("maxChars") ? *argument("maxChars") : JSON(20000));
  } else if (tool == "screenshot") {
    call.cmd = "capture";
    params.emplace("maxEdge", argument("maxEdge") ? *argument("maxEdge") : JSON(defaultScreenshotEdge));
    params.emplace("maxPixels", screenshotMaxPixels);
    params.emplace("maxBytes", screenshotMaxPngBytes);
  } else if (tool == "inspect") {
    const bool focused = argument("focused") && *argument("focused")->asBool();
    if (int{hasRef} + int{hasX} + int{focused} != 1) {
      throw InvalidParams("inspect takes one of: ref, or x and y, or focused: true");
    }
    call.cmd = hasRef ? "inspect" : hasX ? "inspect_at" : "inspect_focused";
    if (hasX && !mapXY()) return *pixels.problem;
  } else if (tool == "click") {
    if (hasRef == hasX) throw InvalidParams("click takes ref, or x and y");
    call.cmd = "click";
    if (hasX && !mapXY()) return *pixels.problem;
    if (const JSON* button = argument("button")) params.emplace("button", *button);
    if (const JSON* count = argument("count")) params.emplace("count", *count);
  } else if (tool == "type_text") {
    call.cmd = "type";
    params.emplace("text", *argument("text"));
    if (const JSON* submit = argument("submit")) params.emplace("submit", *submit);
  } else if (tool == "press_key") {
    call.cmd = "key";
    params.emplace("key", *argument("key"));
  } else if (tool == "scroll") {
    if (hasRef && hasX) throw InvalidParams("scroll takes ref, or x and y, or neither");
    call.cmd = "scroll";
    params.emplace("direction", *argument("direction"));
    if (hasX && !mapXY()) return *pixels.problem;
    if (const JSON* amount = argument("amount")) params.emplace("amount", *amount);
  } else if (tool == "drag") {
    call.cmd = "drag";
    for (std::string_view end : {"from", "to"}) {
      std::optional<Point> point = pixels.map(*argument(end), end);
      if (!point) return *pixels.problem;
      params.emplace(std::string(end), toJSON(*point));
    }
    call.layoutHash = screenshot->layoutHash;
  }
  return call;
}

}  // namespace quorl
