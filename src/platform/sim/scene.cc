#include "platform/sim/scene.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include "platform/ax_names.h"

namespace quorl {
namespace {

// Reads the members of one scene object, naming the place of every fault.
class Reader {
 public:
  Reader(const JSON& json, std::string place) : json_(json), place_(std::move(place)) {
    if (!json.isObject()) fail("expected an object");
  }

  [[noreturn]] void fail(const std::string& what) const { throw SceneError(place_ + ": " + what); }
  std::string at(std::string_view key) const { return place_ + "." + std::string(key); }

  // Every member must be one of `known`: a misspelt member is a fault, not a default.
  void only(std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : *json_.asObject()) {
      bool found = false;
      for (std::string_view name : known) found = found || name == key;
      if (!found) throw SceneError(at(key) + ": unknown member");
    }
  }

  const JSON* find(std::string_view key) const { return json_.find(key); }

  std::optional<std::string> string(std::string_view key) const {
    const JSON* value = find(key);
    if (!value) return std::nullopt;
    if (!value->isString()) throw SceneError(at(key) + ": expected a string");
    return *value->asString();
  }

  std::optional<double> number(std::string_view key) const {
    const JSON* value = find(key);
    if (!value) return std::nullopt;
    std::optional<double> number = value->asDouble();
    if (!number || !std::isfinite(*number)) throw SceneError(at(key) + ": expected a number");
    return number;
  }

  std::optional<int64_t> integer(std::string_view key) const {
    const JSON* value = find(key);
    if (!value) return std::nullopt;
    std::optional<int64_t> integer = value->asInt();
    if (!integer) throw SceneError(at(key) + ": expected an integer");
    return integer;
  }

  std::optional<bool> boolean(std::string_view key) const {
    const JSON* value = find(key);
    if (!value) return std::nullopt;
    if (!value->isBool()) throw SceneError(at(key) + ": expected true or false");
    return value->asBool();
  }

  const JSON::Array* array(std::string_view key) const {
    const JSON* value = find(key);
    if (!value) return nullptr;
    if (!value->isArray()) throw SceneError(at(key) + ": expected an array");
    return value->asArray();
  }

  std::vector<double> numbers(std::string_view key, size_t count) const {
    const JSON::Array* items = array(key);
    std::vector<double> numbers;
    if (!items) return numbers;
    for (const JSON& item : *items) {
      std::optional<double> number = item.asDouble();
      if (!number || !std::isfinite(*number)) break;
      numbers.push_back(*number);
    }
    if (numbers.size() != count || items->size() != count) {
      throw SceneError(at(key) + ": expected " + std::to_string(count) + " numbers");
    }
    return numbers;
  }

  std::optional<Rect> rect(std::string_view key) const {
    if (!find(key)) return std::nullopt;
    std::vector<double> n = numbers(key, 4);
    if (n[2] < 0 || n[3] < 0) throw SceneError(at(key) + ": width and height must not be negative");
    return Rect{n[0], n[1], n[2], n[3]};
  }

  std::optional<Colour> colour(std::string_view key) const {
    std::optional<std::string> text = string(key);
    if (!text) return std::nullopt;
    std::optional<Colour> colour = parseColour(*text);
    if (!colour) throw SceneError(at(key) + ": expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return colour;
  }

  static std::optional<Colour> parseColour(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      unsigned value = 0;
      for (char c : text.substr(i + 1, 2)) {
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                               : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
      }
      channels[i / 2] = static_cast<uint8_t>(value);
    }
    return Colour{channels[0], channels[1], channels[2], channels[3]};
  }

 private:
  const JSON& json_;
  std::string place_;
};

std::string indexed(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

bool focusableRole(const std::string& role) {
  static const std::set<std::string_view, std::less<>> roles = {
      ax_role::textField, ax_role::textArea, ax_role::comboBox, ax_role::searchField,
      ax_role::button, ax_role::checkBox, ax_role::radioButton, ax_role::popUpButton,
      ax_role::slider, ax_role::table, ax_role::outline, ax_role::list,
      ax_role::switchControl, ax_role::toggle, ax_role::link, ax_role::menuButton};
  return roles.contains(role);
}

class SceneParser {
 public:
  Scene parse(const JSON& json) {
    Reader top(json, "scene");
    top.only({"displays", "apps", "windows", "front", "pointer", "permissions", "locked", "displayAsleep",
              "secureInput", "idleSec", "hostName", "osVersion", "applicationFolders"});
    readDisplays(top);
    readApps(top);
    readWindows(top);
    readSession(top);
    return std::move(scene_);
  }

 private:
  void readDisplays(const Reader& top) {
    const JSON::Array* displays = top.array("displays");
    if (!displays) return;
    for (size_t i = 0; i < displays->size(); ++i) {
      Reader reader((*displays)[i], indexed(top.at("displays"), i));
      reader.only({"id", "frame", "scale", "capturable"});
      SimDisplay display;
      std::optional<int64_t> id = reader.integer("id");
      if (!id || *id < 0 || *id > UINT32_MAX) reader.fail("needs an id from 0 to 4294967295");
      display.id = static_cast<uint32_t>(*id);
      std::optional<Rect> frame = reader.rect("frame");
      if (!frame) reader.fail("needs a frame");
      display.frame = *frame;
      display.scale = reader.number("scale").value_or(1);
      if (display.scale <= 0) reader.fail("scale must be above 0");
      display.capturable = reader.boolean("capturable").value_or(true);
      scene_.displays.push_back(display);
    }
  }

  void readApps(const Reader& top) {
    const JSON::Array* apps = top.array("apps");
    if (!apps) return;
    std::set<int32_t> pids;
    for (size_t i = 0; i < apps->size(); ++i) {
      Reader reader((*apps)[i], indexed(top.at("apps"), i));
      reader.only({"bundleId", "name", "pid", "running", "policy", "hidden", "terminated", "path", "icon",
                   "shareable", "staysBehind", "silent"});
      SimApp app;
      app.bundleId = reader.string("bundleId");
      app.name = reader.string("name");
      app.running = reader.boolean("running").value_or(true);
      app.hidden = reader.boolean("hidden").value_or(false);
      app.terminated = reader.boolean("terminated").value_or(false);
      app.path = reader.string("path");
      app.icon = reader.colour("icon");
      app.shareable = reader.boolean("shareable").value_or(true);
      app.staysBehind = reader.boolean("staysBehind").value_or(false);
      app.silent = reader.boolean("silent").value_or(false);
      if (std::optional<std::string> policy = reader.string("policy")) {
        if (*policy == "regular") app.policy = ActivationPolicy::regular;
        else if (*policy == "accessory") app.policy = ActivationPolicy::accessory;
        else if (*policy == "prohibited") app.policy = ActivationPolicy::prohibited;
        else throw SceneError(reader.at("policy") + ": expected \"regular\", \"accessory\" or \"prohibited\"");
      }
      if (std::optional<int64_t> pid = reader.integer("pid")) {
        if (*pid < 1 || *pid > INT32_MAX) throw SceneError(reader.at("pid") + ": expected a positive process id");
        if (!app.running) throw SceneError(reader.at("pid") + ": an application that is not running has no pid");
        app.pid = static_cast<int32_t>(*pid);
        if (!pids.insert(app.pid).second) throw SceneError(reader.at("pid") + ": used twice");
      }
      if (!app.running && !app.path) reader.fail("an application that is not running needs a path");
      if (!app.bundleId && !app.name && !app.path) reader.fail("needs a bundleId, a name or a path");
      scene_.apps.push_back(std::move(app));
    }
    // Running applications without a pid get the next free ones from 1000 on.
    int32_t next = 1000;
    for (SimApp& app : scene_.apps) {
      if (!app.running || app.pid != 0) continue;
      while (pids.contains(next)) ++next;
      app.pid = next;
      pids.insert(next);
    }
  }

  std::optional<size_t> appIndex(const std::string& bundleId) const {
    for (size_t i = 0; i < scene_.apps.size(); ++i) {
      if (scene_.apps[i].bundleId == bundleId) return i;
    }
    return std::nullopt;
  }

  void readWindows(const Reader& top) {
    const JSON::Array* windows = top.array("windows");
    if (!windows) return;
    for (size_t i = 0; i < windows->size(); ++i) {
      std::string place = indexed(top.at("windows"), i);
      Reader reader((*windows)[i], place);
      reader.only({"id", "app", "pid", "title", "subrole", "bounds", "layer", "alpha", "ownerName", "onScreen",
                   "fill", "children"});
      auto window = std::make_shared<SimWindow>();
      window->id = reader.string("id").value_or("");
      std::optional<std::string> app = reader.string("app");
      std::optional<int64_t> pid = reader.integer("pid");
      if (app.has_value() == pid.has_value()) reader.fail("needs either an app (bundle id) or a pid");
      if (app) {
        window->app = appIndex(*app);
        if (!window->app) throw SceneError(reader.at("app") + ": no application " + *app + " in apps");
        window->pid = scene_.apps[*window->app].pid;
      } else {
        if (*pid < 1 || *pid > INT32_MAX) throw SceneError(reader.at("pid") + ": expected a positive process id");
        window->pid = static_cast<int32_t>(*pid);
        for (size_t a = 0; a < scene_.apps.size(); ++a) {
          if (scene_.apps[a].pid == window->pid) window->app = a;
        }
      }
      std::optional<Rect> bounds = reader.rect("bounds");
      if (!bounds) reader.fail("needs bounds");
      window->bounds = *bounds;
      window->layer = reader.integer("layer").value_or(0);
      window->alpha = reader.number("alpha").value_or(1);
      window->ownerName = reader.string("ownerName");
      window->onScreen = reader.boolean("onScreen").value_or(true);
      if (reader.find("fill") && reader.string("fill") == "noise") {
        window->fill.noise = true;
      } else if (std::optional<Colour> colour = reader.colour("fill")) {
        window->fill.colour = *colour;
      }

      auto root = std::make_shared<SimNode>();
      root->id = window->id;
      root->role = ax_role::window;
      root->subrole = reader.string("subrole").value_or(std::string(ax_role::standardWindow));
      root->title = reader.string("title");
      root->frame = Rect{0, 0, bounds->width, bounds->height};
      root->window = window.get();
      readChildren(reader, *root, window.get(), place);
      window->root = std::move(root);
      scene_.windows.push_back(std::move(window));
    }
  }

  void readChildren(const Reader& reader, SimNode& parent, SimWindow* window, const std::string& place) {
    const JSON::Array* children = reader.array("children");
    if (!children) return;
    for (size_t i = 0; i < children->size(); ++i) {
      parent.children.push_back(readNode((*children)[i], parent, window, indexed(place + ".children", i)));
    }
  }

  std::shared_ptr<SimNode> readNode(const JSON& json, SimNode& parent, SimWindow* window, const std::string& place) {
    Reader reader(json, place);
    reader.only({"id", "role", "subrole", "title", "description", "value", "placeholder", "enabled", "focused",
                 "selected", "expanded", "focusable", "frame", "attributes", "children"});
    auto node = std::make_shared<SimNode>();
    node->id = reader.string("id").value_or("");
    std::optional<std::string> role = reader.string("role");
    if (!role) reader.fail("needs a role");
    node->role = *role;
    node->subrole = reader.string("subrole");
    node->title = reader.string("title");
    node->description = reader.string("description");
    if (const JSON* value = reader.find("value")) {
      if (const std::string* text = value->asString()) node->value = *text;
      else if (std::optional<bool> flag = value->asBool()) node->value = *flag ? 1.0 : 0.0;
      else if (std::optional<double> number = value->asDouble()) node->value = *number;
      else throw SceneError(reader.at("value") + ": expected a string, a number or a boolean");
    }
    node->placeholder = reader.string("placeholder");
    node->enabled = reader.boolean("enabled").value_or(true);
    node->selected = reader.boolean("selected").value_or(false);
    node->expanded = reader.boolean("expanded");
    node->focusable = reader.boolean("focusable").value_or(focusableRole(node->role));
    node->frame = reader.rect("frame");
    if (const JSON* attributes = reader.find("attributes")) {
      Reader extra(*attributes, reader.at("attributes"));
      for (const auto& [name, value] : *attributes->asObject()) {
        if (const std::string* text = value.asString()) node->extra.emplace(name, *text);
        else if (std::optional<bool> flag = value.asBool()) node->extra.emplace(name, *flag);
        else if (std::optional<double> number = value.asDouble()) node->extra.emplace(name, *number);
        else throw SceneError(extra.at(name) + ": expected a string, a number or a boolean");
      }
    }
    node->parent = &parent;
    node->window = window;
    if (reader.boolean("focused").value_or(false)) {
      if (!window->app) reader.fail("only an application's element can have the focus");
      SimApp& app = scene_.apps[*window->app];
      if (!app.focus.expired()) reader.fail("a second focused element in one application");
      app.focus = node;
    }
    readChildren(reader, *node, window, place);
    return node;
  }

  void readSession(const Reader& top) {
    if (std::optional<std::string> front = top.string("front")) {
      std::optional<size_t> index = appIndex(*front);
      if (!index || !scene_.apps[*index].running) throw SceneError(top.at("front") + ": no running application " + *front);
      scene_.frontPid = scene_.apps[*index].pid;
    } else {
      for (const auto& window : scene_.windows) {
        if (!window->app || !window->onScreen || window->layer != 0) continue;
        const SimApp& app = scene_.apps[*window->app];
        if (app.running && !app.hidden && app.policy == ActivationPolicy::regular) {
          scene_.frontPid = app.pid;
          break;
        }
      }
    }
    if (top.find("pointer")) {
      std::vector<double> xy = top.numbers("pointer", 2);
      scene_.pointer = Point{xy[0], xy[1]};
    } else if (!scene_.displays.empty()) {
      scene_.pointer = scene_.displays.front().frame.center();
    }
    if (const JSON* permissions = top.find("permissions")) {
      Reader reader(*permissions, top.at("permissions"));
      reader.only({"accessibility", "screenRecording", "grantOnRequest"});
      scene_.accessibility = reader.boolean("accessibility").value_or(true);
      scene_.screenRecording = reader.boolean("screenRecording").value_or(true);
      scene_.grantOnRequest = reader.boolean("grantOnRequest").value_or(false);
    }
    scene_.locked = top.boolean("locked");
    scene_.displayAsleep = top.boolean("displayAsleep").value_or(false);
    scene_.secureInput = top.boolean("secureInput").value_or(false);
    scene_.idleSec = top.number("idleSec").value_or(0);
    if (scene_.idleSec < 0) throw SceneError(top.at("idleSec") + ": must not be negative");
    scene_.hostName = top.string("hostName");
    if (top.find("osVersion")) {
      std::vector<double> version = top.numbers("osVersion", 3);
      scene_.osVersion = {static_cast<int64_t>(version[0]), static_cast<int64_t>(version[1]),
                          static_cast<int64_t>(version[2])};
    }
    if (const JSON::Array* folders = top.array("applicationFolders")) {
      for (size_t i = 0; i < folders->size(); ++i) {
        const std::string* folder = (*folders)[i].asString();
        if (!folder) throw SceneError(indexed(top.at("applicationFolders"), i) + ": expected a string");
        scene_.applicationFolders.push_back(*folder);
      }
    } else {
      scene_.applicationFolders = {"/Applications", "/Applications/Utilities", "/System/Applications",
                                   "/System/Applications/Utilities", "/Users/sim/Applications"};
    }
  }

  Scene scene_;
};

}  // namespace

Scene Scene::parse(const JSON& json) { return SceneParser().parse(json); }

Scene Scene::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SceneError(path + ": cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  try {
    return parse(JSON::parse(text.str()));
  } catch (const JSONError& error) {
    throw SceneError(path + ": " + error.what());
  }
}

std::optional<Rect> globalFrame(const SimNode& node) {
  if (!node.frame || !node.window) return std::nullopt;
  return Rect{node.window->bounds.x + node.frame->x, node.window->bounds.y + node.frame->y, node.frame->width,
              node.frame->height};
}

SimNode* deepestAt(SimNode& node, Point point) {
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    std::optional<Rect> frame = globalFrame(**child);
    if (frame && frame->contains(point)) return deepestAt(**child, point);
  }
  return &node;
}

}  // namespace quorl
