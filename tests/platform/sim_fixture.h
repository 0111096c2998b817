#pragma once

#include <memory>
#include <string>

#include "platform/sim/sim_desktop.h"

namespace quorl {

inline std::string scenePath(const std::string& name) {
  return std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/scenes/" + name;
}

// The example form scene on a fake clock.
inline std::unique_ptr<SimDesktop> formDesktop() {
  return std::make_unique<SimDesktop>(Scene::load(scenePath("form.json")), ClockMode::fake);
}

inline std::optional<std::string> text(const std::optional<AXValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&*value)) return *s;
  return std::nullopt;
}

inline std::optional<double> number(const std::optional<AXValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* n = std::get_if<double>(&*value)) return *n;
  return std::nullopt;
}

inline std::optional<bool> flag(const std::optional<AXValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* b = std::get_if<bool>(&*value)) return *b;
  return std::nullopt;
}

inline Element elementValue(const std::optional<AXValue>& value) {
  if (!value) return Element();
  if (const auto* e = std::get_if<Element>(&*value)) return *e;
  return Element();
}

}  // namespace quorl
