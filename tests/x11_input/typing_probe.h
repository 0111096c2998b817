#pragma once

// The probe window (tests/fixtures/x11/typing_probe.py) run for a test: it reports, on its
// standard output, what reached it — the entry's text, button presses, the list's scroll
// position — independently of our own accessibility code.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/json.h"
#include "screen/geometry.h"

extern char** environ;

namespace quorl {

class TypingProbe {
 public:
  TypingProbe() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = "/usr/bin/python3";
    std::string script = QUORL_SOURCE_DIR "/tests/fixtures/x11/typing_probe.py";
    char* argv[] = {python.data(), script.data(), nullptr};
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
    if (failed != 0) throw std::runtime_error("cannot start the probe");
    const JSON* ready = waitFor([](const JSON& line) { return line.find("ready") != nullptr; }, 20);
    if (ready == nullptr) throw std::runtime_error("the probe showed no window");
    const JSON& places = *ready->find("ready");
    entry = rect(places, "entry");
    box = rect(places, "box");
    list = rect(places, "list");
  }
  ~TypingProbe() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(output_);
  }
  TypingProbe(const TypingProbe&) = delete;
  TypingProbe& operator=(const TypingProbe&) = delete;

  // Reads reports until one satisfies `wanted` (answered) or `seconds` pass (null). Every report
  // read is kept in `reports`.
  const JSON* waitFor(const std::function<bool(const JSON&)>& wanted, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      for (; checked_ < reports.size(); ++checked_) {
        if (wanted(reports[checked_])) return &reports[checked_++];
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd readable{output_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(output_, buffer, sizeof buffer);
      if (count <= 0) return nullptr;
      pending_.append(buffer, static_cast<size_t>(count));
      for (size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
        reports.push_back(JSON::parse(pending_.substr(0, end)));
      }
    }
  }

  // Waits for the entry to hold `text`; answers the entry's last text.
  std::string waitForText(const std::string& text, double seconds = 5) {
    std::string last;
    waitFor(
        [&](const JSON& line) {
          const JSON* value = line.find("text");
          if (value != nullptr) last = *value->asString();
          return value != nullptr && last == text;
        },
        seconds);
    return last;
  }

  // The latest value of a numeric report ("vscroll", "hscroll") after waiting `seconds` for more.
  double settledValue(const std::string& name, double seconds = 0.5) {
    waitFor([](const JSON&) { return false; }, seconds);
    double value = 0;
    for (const JSON& line : reports) {
      if (const JSON* found = line.find(name)) value = *found->asDouble();
    }
    return value;
  }

  static Point center(const Rect& rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }

  Rect entry;
  Rect box;
  Rect list;
  std::vector<JSON> reports;

 private:
  static Rect rect(const JSON& places, const char* name) {
    const JSON::Array& values = *places.find(name)->asArray();
    return Rect{*values[0].asDouble(), *values[1].asDouble(), *values[2].asDouble(), *values[3].asDouble()};
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  size_t checked_ = 0;
};

}  // namespace quorl
