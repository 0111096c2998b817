// The built binary as a host drives it: request lines into its standard input and response lines
// out of its standard output, over pipes, on the simulated desktop. Round trips are timed one by
// one; the reported time is their mean and the counters give the median and the tail. On a busy
// machine the wall-clock times mostly measure waiting for a core, so the counters also give the
// processor time the binary itself spent per request.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mail_scene.h"
#include "protocol/json.h"
#include "session.h"

namespace quorl {
namespace {

// Sends one request and checks that it succeeds, so that a benchmark never times error answers.
JSON firstAnswer(Session& session, const std::string& line) {
  const JSON response = JSON::parse(session.request(line));
  const JSON* ok = response.find("ok");
  if (!ok || ok->asBool() != true) throw std::runtime_error("the binary refused " + line + ": " + response.write());
  return response;
}

double percentile(const std::vector<double>& sorted, int percent) {
  return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<size_t>(percent) / 100)];
}

// Processor seconds the process has used so far, all its threads together.
double cpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold anything: the third
  // field of stat is the first here, so utime (the 14th) and stime (the 15th) are the 12th and 13th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  double userTicks = 0, systemTicks = 0;
  if (!(fields >> userTicks >> systemTicks)) throw std::runtime_error("cannot read the binary's processor time");
  return (userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The binary's processor time per request over the benchmark loop that `work` runs.
template <class Work>
void countBinaryCpu(benchmark::State& state, const Session& session, int64_t requestsPerIteration, Work work) {
  const double before = cpuSeconds(session.pid());
  work();
  const double used = cpuSeconds(session.pid()) - before;
  const auto requests = static_cast<double>(state.iterations() * requestsPerIteration);
  state.counters["binary_cpu_us"] = used * 1e6 / std::max(requests, 1.0);
}

void timeRoundTrips(benchmark::State& state, Session& session, const std::string& line) {
  std::vector<double> micros;
  size_t bytes = 0;
  countBinaryCpu(state, session, 1, [&] {
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      bytes = session.request(line).size();
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(elapsed.count());
      micros.push_back(elapsed.count() * 1e6);
    }
  });
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = percentile(micros, 50);
  state.counters["p90_us"] = percentile(micros, 90);
  state.counters["p99_us"] = percentile(micros, 99);
  state.counters["response_bytes"] = static_cast<double>(bytes);
}

// The cheapest commands on the small form scene: the line loop, the dispatcher and the facts
// snapshot every answer carries.
void BM_RoundTrip(benchmark::State& state, const std::string& line) {
  Session session = Session::simulating("form.json");
  firstAnswer(session, line);
  timeRoundTrips(state, session, line);
}
BENCHMARK_CAPTURE(BM_RoundTrip, hello, std::string(R"({"id":1,"cmd":"hello"})"))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RoundTrip, facts, std::string(R"({"id":1,"cmd":"facts"})"))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Many "hello" lines written in one go and answered in turn: the throughput of the whole process.
// The binary's reader thread drains its input while the request queue waits to write, so writing
// the whole batch before reading cannot stall.
void BM_Pipelined(benchmark::State& state) {
  Session session = Session::simulating("form.json");
  firstAnswer(session, R"({"id":1,"cmd":"hello"})");
  const auto count = static_cast<size_t>(state.range(0));
  std::string batch;
  for (size_t i = 1; i <= count; ++i) batch += R"({"id":)" + std::to_string(i) + R"(,"cmd":"hello"})" "\n";
  countBinaryCpu(state, session, static_cast<int64_t>(count), [&] {
    for (auto _ : state) {
      session.write(batch);
      for (size_t i = 0; i < count; ++i) {
        if (!session.readLine()) throw std::runtime_error("a pipelined request went unanswered");
      }
    }
  });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_Pipelined)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A request line with its command's members and the applications it may touch.
std::string requestLine(const std::string& members, const std::vector<std::string>& allowed) {
  JSON ids = JSON::array();
  for (const std::string& id : allowed) ids.asArray()->push_back(id);
  return R"({"id":1,)" + members + R"(,"allowedBundleIds":)" + ids.write() + "}";
}

// "read" of the mail window of about 4000 elements, at the default character budget and at the
// largest one.
void BM_Read(benchmark::State& state) {
  Session session({"--simulate", bench::MailSceneFile::path()});
  const std::string line = requestLine(R"("cmd":"read","maxChars":)" + std::to_string(state.range(0)), {bench::mailApp});
  const JSON first = firstAnswer(session, line);
  timeRoundTrips(state, session, line);
  state.counters["refs"] = static_cast<double>(*first.find("result")->find("refs")->asInt());
}
BENCHMARK(BM_Read)->ArgName("maxChars")->Arg(20000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);

// "capture" of the 1440 x 900 display at scale 2 (1280 x 800 pixels), of the mail window alone
// (flat colours) and with the photo viewer's noisy window in front of it.
void BM_Capture(benchmark::State& state, const std::vector<std::string>& allowed) {
  Session session({"--simulate", bench::MailSceneFile::path()});
  const std::string line = requestLine(R"("cmd":"capture")", allowed);
  const JSON first = firstAnswer(session, line);
  timeRoundTrips(state, session, line);
  const std::string& png = *first.find("result")->find("png")->asString();
  state.counters["png_bytes"] = static_cast<double>(png.size() / 4 * 3 - std::count(png.end() - 2, png.end(), '='));
}
BENCHMARK_CAPTURE(BM_Capture, mail, std::vector<std::string>{bench::mailApp})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Capture, mail_and_photo, std::vector<std::string>{bench::mailApp, bench::photoApp})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The MCP face of the same binary after the initialize handshake: each tools/call is one request
// line and one answer line, as in the JSON-lines face. "desktop_state" is the "facts" above, so
// the difference of the two is what the MCP face adds; "screenshot" is a whole capture at the
// default size (1568 pixels on the long side at most), against "capture" above.
void BM_McpToolCall(benchmark::State& state, const std::vector<std::string>& server, const std::string& tool) {
  Session session(server);
  session.request(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
                  R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
  const std::string line =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":{}}})";
  const JSON first = JSON::parse(session.request(line));
  const JSON* result = first.find("result");
  if (!result || result->find("isError")) throw std::runtime_error("the MCP face refused " + line + ": " + first.write());
  timeRoundTrips(state, session, line);
}
BENCHMARK_CAPTURE(BM_McpToolCall, desktop_state,
                  std::vector<std::string>{"mcp", "--allow", "com.example.Notes", "--simulate", scene("form.json")},
                  std::string("desktop_state"))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_McpToolCall, screenshot_mail,
                  std::vector<std::string>{"mcp", "--allow", bench::mailApp, "--simulate", bench::MailSceneFile::path()},
                  std::string("screenshot"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorl
