#pragma once

// The simulated desktop's state: what a scene file describes and what the simulation then
// changes. The file format is documented for users in docs/scene-format.md.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "protocol/json.h"

namespace quorl {

// A scene that cannot be loaded; the message names the place in the file.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// How a window is painted in screenshots: one colour, or deterministic noise (which makes large
// PNG files).
struct Fill {
  Colour colour{255, 255, 255, 255};
  bool noise = false;
};

struct SimWindow;

// One accessibility element of a window.
struct SimNode : std::enable_shared_from_this<SimNode> {
  std::string id;  // the scene's name for it, for tests; may be empty
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> description;
  // Text for text roles, a number for check boxes, sliders and the like.
  std::optional<std::variant<std::string, double>> value;
  std::optional<std::string> placeholder;
  bool enabled = true;
  bool selected = false;
  std::optional<bool> expanded;
  bool focusable = false;
  // Relative to the window's top left; absent for elements that are not drawn.
  std::optional<Rect> frame;
  // Further attributes, read as they are.
  std::map<std::string, AXValue, std::less<>> extra;

  std::vector<std::shared_ptr<SimNode>> children;
  SimNode* parent = nullptr;  // null for a window's root
  SimWindow* window = nullptr;
  // Set when the element left its window; it then answers nothing.
  bool removed = false;
};

struct SimWindow {
  std::string id;
  // The owning application's index in Scene::apps; absent for a process that is no application.
  std::optional<size_t> app;
  int32_t pid = 0;  // follows the application's process id
  Rect bounds;
  int64_t layer = 0;
  double alpha = 1;
  std::optional<std::string> ownerName;  // the application's name when absent
  bool onScreen = true;
  Fill fill;
  // The AXWindow element; its title is the window's title.
  std::shared_ptr<SimNode> root;
};

struct SimApp {
  int32_t pid = 0;  // 0 while not running
  std::optional<std::string> bundleId;
  std::optional<std::string> name;
  ActivationPolicy policy = ActivationPolicy::regular;
  bool running = true;
  bool hidden = false;
  bool terminated = false;
  // Where it is installed; absent for an application that is only running.
  std::optional<std::string> path;
  std::optional<Colour> icon;
  // Listed among the shareable applications of the screen capture.
  bool shareable = true;
  // Accepts activation requests but never comes to the front.
  bool staysBehind = false;
  // Does not answer accessibility calls (each one times out).
  bool silent = false;
  // The element with keyboard focus inside the application.
  std::weak_ptr<SimNode> focus;
};

struct SimDisplay {
  uint32_t id = 0;
  Rect frame;
  double scale = 1;
  bool capturable = true;
};

struct Scene {
  std::vector<SimDisplay> displays;  // the first is the main display
  std::vector<SimApp> apps;
  std::vector<std::shared_ptr<SimWindow>> windows;  // front to back
  std::optional<int32_t> frontPid;
  std::optional<Point> pointer;
  bool accessibility = true;
  bool screenRecording = true;
  bool grantOnRequest = false;
  std::optional<bool> locked;
  bool displayAsleep = false;
  bool secureInput = false;
  double idleSec = 0;
  std::optional<std::string> hostName;
  OSVersion osVersion{14, 0, 0};
  std::vector<std::string> applicationFolders;

  // Throws SceneError.
  static Scene parse(const JSON& json);
  static Scene load(const std::string& path);
};

// The window-relative frame of a node in global points.
std::optional<Rect> globalFrame(const SimNode& node);

// The deepest element under a point, starting at `node` (which the caller knows holds it);
// later siblings lie on top of earlier ones.
SimNode* deepestAt(SimNode& node, Point point);

}  // namespace quorl
