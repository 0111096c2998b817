#pragma once

// Internal to the simulated desktop: what its Elements hold, and what they name once resolved.

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sim/scene.h"
#include "platform/sim/sim_desktop.h"

namespace quorl {

// The handle of every Element the simulated desktop makes. A node handle holds the node itself,
// so a removed element stays comparable and answers absent rather than dangling.
struct SimHandle final : ElementHandle {
  enum class Kind { systemWide, application, node };

  SimHandle(Kind kind, int32_t pid, std::shared_ptr<SimNode> node) : kind(kind), pid(pid), node(std::move(node)) {}

  bool sameElement(const ElementHandle& other) const override {
    const auto* that = dynamic_cast<const SimHandle*>(&other);
    return that && that->kind == kind && that->pid == pid && that->node == node;
  }

  Kind kind;
  int32_t pid;  // of the application element
  std::shared_ptr<SimNode> node;
};

struct SimDesktop::Target {
  SimHandle::Kind kind;
  SimApp* app = nullptr;    // the running application, for application and node elements
  SimNode* node = nullptr;  // for node elements
};

// How the log names an application: its bundle id, else its name, else its process id.
inline std::string appLabel(const SimApp& app) {
  if (app.bundleId) return *app.bundleId;
  if (app.name) return *app.name;
  return "pid " + std::to_string(app.pid);
}

}  // namespace quorl
