#pragma once

// The probe window (tests/fixtures/x11/typing_probe.py) run for a test: it reports, on its
// standard output, what reached it — the entry's text, button presses, the list's scroll
// position — independently of our own accessibility code. A thread reads the reports as they
// come: a probe blocked on a full pipe would stop reading its events too.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <optional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../fixtures/programs.h"
#include "protocol/json.h"
#include "screen/geometry.h"

namespace quorl {

class TypingProbe {
 public:
  TypingProbe() {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    // Without the accessibility bridge: the probe reports for itself, and a probe that typed a
    // long text would otherwise leave the accessibility bus busy for the next one.
    std::vector<std::string> variables{"NO_AT_BRIDGE=1"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string_view(*variable).substr(0, 13) != "NO_AT_BRIDGE=") variables.emplace_back(*variable);
    }
    pid_ = startProgram({"/usr/bin/python3", QUORL_SOURCE_DIR "/tests/fixtures/x11/typing_probe.py"},
                        {.output = out[1], .environment = std::move(variables)});
    close(out[1]);
    output_ = out[0];
    if (pid_ < 0) throw std::runtime_error("cannot start the probe");
    reader_ = std::thread([this] { readReports(); });
    const std::optional<JSON> ready = waitFor([](const JSON& line) { return line.find("ready") != nullptr; }, 20);
    if (!ready) {
      stop();
      throw std::runtime_error("the probe showed no window");
    }
    const JSON& places = *ready->find("ready");
    entry = rect(places, "entry");
    box = rect(places, "box");
    slider = rect(places, "slider");
    list = rect(places, "list");
  }
  ~TypingProbe() { stop(); }
  TypingProbe(const TypingProbe&) = delete;
  TypingProbe& operator=(const TypingProbe&) = delete;

  // Waits for a report that satisfies `wanted` (answered, a copy) or until `seconds` pass (absent).
  // Each report is offered once.
  std::optional<JSON> waitFor(const std::function<bool(const JSON&)>& wanted, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::unique_lock guard(lock_);
    for (;;) {
      for (; checked_ < reports_.size(); ++checked_) {
        if (wanted(reports_[checked_])) return reports_[checked_++];
      }
      if (ended_ || arrived_.wait_until(guard, deadline) == std::cv_status::timeout) return std::nullopt;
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

  // The latest value of a numeric report ("vscroll", "hscroll", "slider") after waiting `seconds` for more.
  double settledValue(const std::string& name, double seconds = 0.5) {
    waitFor([](const JSON&) { return false; }, seconds);
    std::lock_guard guard(lock_);
    double value = 0;
    for (const JSON& line : reports_) {
      if (const JSON* found = line.find(name)) value = *found->asDouble();
    }
    return value;
  }

  pid_t pid() const { return pid_; }
  static Point center(const Rect& rect) { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }

  Rect entry;
  Rect box;
  Rect slider;
  Rect list;

 private:
  void stop() {
    kill(pid_, SIGKILL);
    reader_.join();
    waitpid(pid_, nullptr, 0);
    close(output_);
  }

  void readReports() {
    std::string pending;
    char buffer[65536];
    for (ssize_t count; (count = read(output_, buffer, sizeof buffer)) > 0;) {
      pending.append(buffer, static_cast<size_t>(count));
      std::lock_guard guard(lock_);
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        reports_.push_back(JSON::parse(pending.substr(0, end)));
      }
      arrived_.notify_all();
    }
    std::lock_guard guard(lock_);
    ended_ = true;
    arrived_.notify_all();
  }

  static Rect rect(const JSON& places, const char* name) {
    const JSON::Array& values = *places.find(name)->asArray();
    return Rect{*values[0].asDouble(), *values[1].asDouble(), *values[2].asDouble(), *values[3].asDouble()};
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<JSON> reports_;
  size_t checked_ = 0;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace quorl
