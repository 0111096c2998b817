// Round trips through the line loop over real pipes, wired as the process wires it: request
// lines go in through one pipe to run on its own reader thread, the request queue answers them
// at once, and each response line comes back through another pipe in one write.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/line_loop.h"

namespace quorl {
namespace {

// Answers at once, with a small facts snapshot, as the cheapest command would.
class ImmediateHandler : public RequestHandler {
 public:
  JSON handle(const Request& request, Cancellation&) override { return JSON(request.params); }
  std::optional<JSON> facts() override {
    return JSON::object({{"frontApp", "com.example.App"}, {"secureInput", false}, {"pointer", JSON::array({10, 20})}});
  }
};

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count <= 0) std::abort();
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

class PipedLoop {
 public:
  PipedLoop() {
    if (pipe(in_) != 0 || pipe(out_) != 0) std::abort();
    reader_ = std::thread([this] { loop_.run(in_[0], [] {}); });
  }
  ~PipedLoop() {
    close(in_[1]);
    reader_.join();
    loop_.drain();
    for (int fd : {in_[0], out_[0], out_[1]}) close(fd);
  }

  void send(std::string_view bytes) { writeAll(in_[1], bytes); }

  // Reads until count more response lines have come back.
  void receive(size_t count) {
    char buffer[64 * 1024];
    while (count > 0) {
      ssize_t got = ::read(out_[0], buffer, sizeof buffer);
      if (got <= 0) std::abort();
      count -= static_cast<size_t>(std::count(buffer, buffer + got, '\n'));
    }
  }

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  ImmediateHandler handler_;
  std::mutex writeLock_;
  LineLoop loop_{handler_, [this](std::string_view line) {
                   std::lock_guard guard(writeLock_);
                   std::string text(line);
                   text += '\n';
                   writeAll(out_[1], text);
                 }};
  std::thread reader_;
};

const std::string request = R"({"id":17,"cmd":"echo","x":120,"y":340})" "\n";

// One request at a time: the latency the host sees for the fastest command.
void BM_RoundTrip(benchmark::State& state) {
  PipedLoop piped;
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    piped.send(request);
    piped.receive(1);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_RoundTrip)->UseRealTime();

// Many requests written in one go and answered in turn: the loop's throughput.
void BM_Pipelined(benchmark::State& state) {
  PipedLoop piped;
  const auto count = static_cast<size_t>(state.range(0));
  std::string batch;
  for (size_t i = 0; i < count; ++i) batch += request;
  for (auto _ : state) {
    piped.send(batch);
    piped.receive(count);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_Pipelined)->Arg(1000)->UseRealTime();

}  // namespace
}  // namespace quorl
