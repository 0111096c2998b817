#include "mcp/tools.h"

#include <algorithm>

namespace quorl {
namespace {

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

}  // namespace

void checkArguments(const JSON& schema, const JSON& arguments, const std::string& path) {
  if (const JSON* type = schema.find("type"); type && !hasType(arguments, *type->asString())) {
    const std::string& name = *type->asString();
    const bool vowel = name == "integer" || name == "object" || name == "array";
    throw ArgumentError(path + " must be " + (vowel ? "an " : "a ") + name);
  }
  if (const JSON* choices = schema.find("enum")) {
    const JSON::Array& list = *choices->asArray();
    if (std::ranges::find(list, arguments) == list.end()) {
      std::string names;
      for (const JSON& choice : list) names += (names.empty() ? "" : ", ") + *choice.asString();
      throw ArgumentError(path + " must be one of " + names);
    }
  }
  if (const JSON* minimum = schema.find("minimum"); minimum && *arguments.asDouble() < *minimum->asDouble()) {
    throw ArgumentError(path + " must be at least " + describe(*minimum));
  }
  if (const JSON* maximum = schema.find("maximum"); maximum && *arguments.asDouble() > *maximum->asDouble()) {
    throw ArgumentError(path + " must be at most " + describe(*maximum));
  }
  if (const JSON* minLength = schema.find("minLength"); minLength && arguments.asString()->empty()) {
    throw ArgumentError(path + " must not be empty");
  }
  const JSON::Object* object = arguments.asObject();
  if (!object) return;
  const JSON* properties = schema.find("properties");
  for (const auto& [key, value] : *object) {
    const JSON* property = properties ? properties->find(key) : nullptr;
    if (!property) throw ArgumentError(path + " has an unknown member " + key);
    checkArguments(*property, value, path + "." + key);
  }
  if (const JSON* required = schema.find("required")) {
    for (const JSON& key : *required->asArray()) {
      if (!object->contains(*key.asString())) throw ArgumentError(path + "." + *key.asString() + " is required");
    }
  }
}

Point pointFromPixels(const ScreenshotRecord& record, double x, double y) {
  return {record.bounds.x + x * record.bounds.width / static_cast<double>(record.capturedW),
          record.bounds.y + y * record.bounds.height / static_cast<double>(record.capturedH)};
}

Point pixelsFromPoint(const ScreenshotRecord& record, Point point) {
  return {(point.x - record.bounds.x) * static_cast<double>(record.capturedW) / record.bounds.width,
          (point.y - record.bounds.y) * static_cast<double>(record.capturedH) / record.bounds.height};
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

const JSON::Array& toolDefinitions() {
  static const JSON::Array definitions = [] {
    JSON::Array list;
    for (const Tool& tool : toolTable()) {
      JSON definition = JSON::parse(tool.definition);
      definition.set("name", std::string(tool.name));
      list.push_back(std::move(definition));
    }
    return list;
  }();
  return definitions;
}

namespace {

// The plan of a call whose arguments keep to the tool's rules; throws ArgumentError otherwise.
CallPlan planCallOrThrow(std::string_view name, const JSON& arguments, const McpOptions& options,
                  const std::optional<Screenshot>& screenshot) {
  const Tool* tool = findTool(name);
  if (!tool) throw UnknownTool("unknown tool " + std::string(name));
  checkArguments(*toolDefinitions()[static_cast<size_t>(tool - toolTable().data())].find("inputSchema"), arguments);
  if ((arguments.find("x") == nullptr) != (arguments.find("y") == nullptr)) throw ArgumentError("x and y go together: give both or neither");
  if (arguments.find("screenshot") && !arguments.find("x") && !arguments.find("from")) {
    throw ArgumentError("screenshot goes with x and y: it names the screenshot whose pixels they are");
  }

  Planner planner{arguments, screenshot, {}};
  JSON::Object& params = planner.call.params;
  if (tool->touchesApps) {
    // The allow-list of the launch arguments; an app argument only narrows it.
    const JSON* app = arguments.find("app");
    if (app && std::ranges::find(options.allowed, *app->asString()) == options.allowed.end()) {
      return notAllowedText(*app->asString(), options);
    }
    if (options.allowed.empty()) return notAllowedText("", options);
    params.emplace("allowedBundleIds", app ? JSON::array({*app}) : allowedList(options.allowed));
    if (options.safeOnly) {
      params.emplace("safeOnly", true);
      params.emplace("fullControlBundleIds", allowedList(options.fullControl));
    }
  }
  if (std::optional<std::string> problem = tool->plan(planner)) return *problem;
  return std::move(planner.call);
}

}  // namespace

CallPlan planCall(std::string_view name, const JSON& arguments, const McpOptions& options,
                  const std::optional<Screenshot>& screenshot) {
  try {
    return planCallOrThrow(name, arguments, options, screenshot);
  } catch (const ArgumentError& error) {
    return std::string("bad_request: ") + error.what() + ". Next: correct the arguments and call again.";
  }
}

}  // namespace quorl
