#pragma once

// The binary on the private desktop session, driven as a host drives it: one request at a time,
// parsed answers, and the refs of outline lines found by their text.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../e2e/session.h"
#include "../fixtures/launched_app.h"
#include "protocol/json.h"

namespace quorl {

constexpr const char* fixtureId = "org.quorl.Fixture";
constexpr const char* factoryId = "gtk3-widget-factory";

inline std::vector<std::string> fixtureApp() {
  return {"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/fixture_app.py"};
}

class Desktop {
 public:
  // Answers the response object of one request; `params` are its members besides id and cmd.
  JSON ask(const std::string& cmd, JSON params = JSON::object(), double seconds = 30) {
    params.set("id", nextId_++);
    params.set("cmd", cmd);
    session_.send(params.write());
    std::optional<std::string> line = session_.readLine(seconds);
    if (!line) throw std::runtime_error("no answer to " + params.write());
    return JSON::parse(*line);
  }

  // The result of a request that must succeed.
  JSON result(const std::string& cmd, JSON params = JSON::object()) {
    JSON response = ask(cmd, std::move(params));
    const JSON* value = response.find("result");
    if (!value) throw std::runtime_error(cmd + " failed: " + response.write());
    return *value;
  }

  // The outline of the allowed application's window in front.
  std::string outline(const std::string& bundleId) {
    const JSON read = result("read", allowing(bundleId));
    return *read.find("outline")->asString();
  }

  // The outline once it shows `text`: an application shows its window a moment before its
  // accessibility tree has filled in.
  std::string outlineWith(const std::string& bundleId, const std::string& text, int attempts = 40) {
    std::string latest;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      const JSON response = ask("read", allowing(bundleId));
      if (const JSON* read = response.find("result")) {
        latest = *read->find("outline")->asString();
        if (latest.find(text) != std::string::npos) return latest;
      } else {
        latest = response.write();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw std::runtime_error("the outline of " + bundleId + " never showed " + text + ":\n" + latest);
  }

  // The outline once it shows `text` and two reads a moment apart agree: a large window's tree
  // goes on filling in after its first elements are there (rows, the focus mark).
  std::string settledOutlineWith(const std::string& bundleId, const std::string& text) {
    std::string previous = outlineWith(bundleId, text);
    for (int attempt = 0; attempt < 20; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      std::string latest = outline(bundleId);
      if (latest == previous) return latest;
      previous = std::move(latest);
    }
    return previous;
  }

  static JSON allowing(const std::string& bundleId, JSON params = JSON::object()) {
    params.set("allowedBundleIds", JSON::array({bundleId}));
    return params;
  }

  Session& session() { return session_; }

 private:
  Session session_{std::vector<std::string>{}};
  int64_t nextId_ = 1;
};

// The ref on the first outline line that matches `pattern` (the whole line).
inline int64_t refOf(const std::string& outline, const std::string& pattern) {
  static const std::regex ref(R"(\[ref=(\d+)\])");
  const std::regex line(pattern);
  size_t start = 0;
  while (start < outline.size()) {
    size_t end = outline.find('\n', start);
    if (end == std::string::npos) end = outline.size();
    const std::string text = outline.substr(start, end - start);
    std::smatch match;
    if (std::regex_match(text, line) && std::regex_search(text, match, ref)) return std::stoll(match[1]);
    start = end + 1;
  }
  throw std::runtime_error("no line with a ref matches " + pattern + " in\n" + outline);
}

// The fixture application started and read once, with the ref of its Name field: where the tests
// that act on it begin.
class FixtureWindowTest : public ::testing::Test {
 protected:
  LaunchedApp fixture{fixtureApp()};
  Desktop desktop;
  std::string outline = desktop.outlineWith(fixtureId, "Remember me");
  int64_t name = refOf(outline, R"(- text field "Name" \[ref=\d+\].*)");

  JSON allowed(JSON params = JSON::object()) { return Desktop::allowing(fixtureId, std::move(params)); }
};

// The error code of a failed response, with the refusal's code after a slash ("refused/secure_field").
inline std::string errorOf(const JSON& response) {
  const JSON* error = response.find("error");
  if (!error) return "ok";
  std::string code = *error->find("code")->asString();
  if (const JSON* refusal = error->find("refusal")) code += "/" + *refusal->find("code")->asString();
  return code;
}

}  // namespace quorl
