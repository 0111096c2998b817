// A bounded soak through the binary: 20,000 pipelined requests of mixed commands written in
// chunks of 1 byte to 64 KiB, about a fifth of them cancelled while queued or running and about
// one line in a hundred malformed. Every request is answered exactly once, every malformed line
// once, every output line is one whole compact object, memory stays bounded, and the process
// exits with status 0 soon after its input closes.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "protocol/json.h"
#include "session.h"

namespace quorl {
namespace {

constexpr int requestCount = 20000;

// Commands that answer at once; the input commands below pause between their events in real time.
const char* const quickCommands[] = {
    R"("cmd":"hello")",
    R"("cmd":"facts")",
    R"("cmd":"apps")",
    R"("cmd":"app_info","app":"notes")",
    R"("cmd":"read","allowedBundleIds":["com.example.Notes"],"maxChars":2000)",
    R"("cmd":"read","mode":"text","allowedBundleIds":["com.example.Notes"])",
    R"("cmd":"inspect","ref":3,"allowedBundleIds":["com.example.Notes"])",
    R"("cmd":"inspect_at","x":300,"y":266)",
    R"("cmd":"forget")",
    R"("cmd":"no_such_command")",
};
// About 100 ms, 20 ms, 8 ms and 20 ms of pauses each.
const char* const inputCommands[] = {
    R"("cmd":"click","x":300,"y":266,"allowedBundleIds":["com.example.Notes"])",
    R"("cmd":"scroll","direction":"down","amount":3,"x":400,"y":500,"allowedBundleIds":["com.example.Notes"])",
    R"("cmd":"type","text":"soak","allowedBundleIds":["com.example.Notes"])",
    R"("cmd":"key","key":"tab","allowedBundleIds":["com.example.Notes"])",
};

int64_t peakMemoryKiB(const std::string& statusPath) {
  std::ifstream status(statusPath);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

TEST(Soak, EveryRequestIsAnsweredExactlyOnce) {
  Session session = Session::simulating("form.json");
  std::mt19937 random(20261216);

  // The whole input, planned up front: request ids 1..requestCount, cancels and malformed lines
  // with ids of their own above that.
  std::string input;
  std::map<int64_t, int> expected;  // id -> answers expected
  int malformed = 0;
  int64_t nextOtherId = requestCount + 1;
  for (int64_t id = 1; id <= requestCount; ++id) {
    // One request in 50 is an input command, so that the pauses stay a few seconds in all.
    const char* command = random() % 50 == 0 ? inputCommands[random() % std::size(inputCommands)]
                                             : quickCommands[random() % std::size(quickCommands)];
    input += R"({"id":)" + std::to_string(id) + "," + command + "}\n";
    expected[id] = 1;
    if (random() % 5 == 0) {
      // A recent request: still queued or running, or just finished.
      const int64_t target = std::max<int64_t>(1, id - static_cast<int64_t>(random() % 4));
      const int64_t cancelId = nextOtherId++;
      input += R"({"id":)" + std::to_string(cancelId) + R"(,"cmd":"cancel","target":)" + std::to_string(target) + "}\n";
      expected[cancelId] = 1;
    }
    if (random() % 100 == 0) {
      input += (random() % 2 ? "{\"id\":" : "\xff\xfe not json") + std::string("\r\n");
      ++malformed;
    }
  }

  std::thread writer([&] {
    for (size_t at = 0; at < input.size();) {
      const size_t chunk = std::min(input.size() - at, static_cast<size_t>(1 + random() % 65536));
      session.write(input.substr(at, chunk));
      at += chunk;
    }
  });

  std::map<int64_t, int> answered;
  int malformedAnswers = 0;
  int64_t peakKiB = 0;
  const std::string statusPath = "/proc/" + std::to_string(session.pid()) + "/status";
  const size_t total = expected.size() + static_cast<size_t>(malformed);
  for (size_t received = 0; received < total; ++received) {
    const auto line = session.readLine(60);
    ASSERT_TRUE(line.has_value()) << "after " << received << " of " << total << " lines";
    JSON response;
    ASSERT_NO_THROW(response = JSON::parse(*line)) << *line;
    ASSERT_TRUE(response.isObject()) << *line;
    EXPECT_EQ(response.write(), *line) << "not one compact object";
    const int64_t id = *response.find("id")->asInt();
    if (id == 0) {
      ++malformedAnswers;
    } else {
      ++answered[id];
    }
    if (received % 1000 == 0) peakKiB = std::max(peakKiB, peakMemoryKiB(statusPath));
  }
  writer.join();
  peakKiB = std::max(peakKiB, peakMemoryKiB(statusPath));

  EXPECT_EQ(answered, expected);
  EXPECT_EQ(malformedAnswers, malformed);
  // The process keeps nothing per request: its peak stays far below what 20,000 kept requests
  // would need (sanitizer builds carry their own shadow memory).
  EXPECT_LT(peakKiB, 1024 * 1024) << "peak resident memory in KiB";

  session.closeInput();
  EXPECT_EQ(session.exitStatus(10), 0);
}

}  // namespace
}  // namespace quorl
