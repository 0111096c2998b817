#pragma once

// Runs the built quorl-computer as a host would: a child process with pipes on its standard input
// and output, one request line in, response lines out.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/programs.h"

namespace quorl {

inline std::string scene(const std::string& name) {
  return std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/scenes/" + name;
}

class Session {
 public:
  explicit Session(const std::vector<std::string>& arguments) {
    // A child that died must fail the test, not kill the test program on its next write.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{QUORL_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    pid_ = startProgram(std::move(args), {.input = in[0], .output = out[1]});
    if (pid_ < 0) throw std::runtime_error("cannot start " QUORL_BINARY);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }

  // The simulated desktop of a scene file.
  static Session simulating(const std::string& sceneName) { return Session({"--simulate", scene(sceneName)}); }

  Session(Session&& other) noexcept
      : pid_(other.pid_), input_(other.input_), output_(other.output_), buffer_(std::move(other.buffer_)) {
    other.pid_ = -1;
    other.input_ = other.output_ = -1;
  }

  ~Session() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Writes raw bytes, as they are.
  void write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("write to quorl-computer failed");
      done += static_cast<size_t>(n);
    }
  }
  void send(const std::string& line) { write(line + "\n"); }

  // The next response line without its newline; absent when none comes within `seconds`.
  std::optional<std::string> readLine(double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{output_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t n = read(output_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  std::string request(const std::string& line) {
    send(line);
    auto response = readLine();
    if (!response) throw std::runtime_error("no response to " + line);
    return *response;
  }

  pid_t pid() const { return pid_; }

  void closeInput() {
    close(input_);
    input_ = -1;
  }

  // The exit status, waiting at most `seconds`; absent when the process is still running.
  std::optional<int> exitStatus(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(5000);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

}  // namespace quorl
