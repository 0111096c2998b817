#include "protocol/line_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol/helper_error.h"
#include "protocol/refused.h"

namespace quorl {
namespace {

// Long enough never to matter on a slow machine; only a broken loop ever waits this long.
constexpr auto patience = std::chrono::seconds(20);

// Collects the written lines; safe to call from any thread, as the loop requires.
class Lines {
 public:
  LineLoop::Write writer() {
    return [this](std::string_view line) {
      std::lock_guard guard(lock_);
      lines_.emplace_back(line);
    };
  }

  std::vector<std::string> all() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// A handler whose behaviour each command picks. "block" requests wait, in arrival order, until
// the test releases them, so a test knows exactly which request is running.
class FakeHandler : public RequestHandler {
 public:
  enum class Facts { counted, none, throwing };

  JSON handle(const Request& request, Cancellation& cancel) override {
    std::unique_lock guard(lock_);
    handled_.push_back(request.id);
    changed_.notify_all();
    if (request.cmd == "block") {
      size_t ticket = blocked_++;
      changed_.wait(guard, [&] { return released_ > ticket; });
      guard.unlock();
      cancel.check();
      return JSON(request.params);
    }
    guard.unlock();
    if (request.cmd == "stale") throw HelperError(HelperError::Code::staleRef, "[ref=3] is gone or changed: read the window again");
    if (request.cmd == "refuse") throw Refused(JSON::object({{"code", "no_app"}}), "no allowed application is in front");
    if (request.cmd == "fail") throw std::runtime_error("timed out");
    if (request.cmd == "throw_int") throw 42;
    if (request.cmd == "nan") return JSON::object({{"x", std::numeric_limits<double>::quiet_NaN()}});
    return JSON(request.params);
  }

  std::optional<JSON> facts() override {
    std::lock_guard guard(lock_);
    ++factsCalls_;
    if (factsMode_ == Facts::none) return std::nullopt;
    if (factsMode_ == Facts::throwing) throw std::runtime_error("no facts");
    return JSON::object({{"calls", factsCalls_}});
  }

  void setFacts(Facts mode) {
    std::lock_guard guard(lock_);
    factsMode_ = mode;
  }

  // Waits until handle has been called count times in all.
  void waitUntilHandled(size_t count) {
    std::unique_lock guard(lock_);
    ASSERT_TRUE(changed_.wait_for(guard, patience, [&] { return handled_.size() >= count; }))
        << "only " << handled_.size() << " requests reached the handler";
  }

  // Lets the earliest "block" request that is still held go on.
  void release(size_t count = 1) {
    std::lock_guard guard(lock_);
    released_ += count;
    changed_.notify_all();
  }

  std::vector<int64_t> handled() {
    std::lock_guard guard(lock_);
    return handled_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int64_t> handled_;
  size_t blocked_ = 0;
  size_t released_ = 0;
  int factsCalls_ = 0;
  Facts factsMode_ = Facts::counted;
};

// Both ends of a pipe, closed when done.
struct Pipe {
  int readEnd = -1, writeEnd = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeWriteEnd();
    close(readEnd);
  }
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t count = ::write(writeEnd, bytes.data(), bytes.size());
      ASSERT_GT(count, 0);
      bytes.remove_prefix(static_cast<size_t>(count));
    }
  }
  void closeWriteEnd() {
    if (writeEnd >= 0) close(writeEnd);
    writeEnd = -1;
  }
};

class LineLoopTest : public testing::Test {
 protected:
  // A blocked request must not hold up the end of a failed test.
  void TearDown() override { handler.release(1000000); }

  // Feeds the pieces through a pipe into run and returns once run has called onEOF.
  void runOver(const std::vector<std::string>& pieces) {
    Pipe input;
    bool ended = false;
    std::thread reader([&] { loop.run(input.readEnd, [&] { ended = true; }); });
    for (const std::string& piece : pieces) input.write(piece);
    input.closeWriteEnd();
    reader.join();
    EXPECT_TRUE(ended);
  }

  FakeHandler handler;
  Lines lines;
  LineLoop loop{handler, lines.writer()};
};

using Strings = std::vector<std::string>;

TEST_F(LineLoopTest, BlankLinesGetNoResponse) {
  for (const char* line : {"", " ", "\t \t", "\r", "\xC2\xA0\xE2\x80\xA8\xE3\x80\x80"}) loop.receive(line);
  loop.drain();
  EXPECT_EQ(lines.all(), Strings{});
  EXPECT_EQ(handler.handled(), std::vector<int64_t>{});
}

TEST_F(LineLoopTest, RunsRequestsInOrderAndAnswersEachWithFreshFacts) {
  loop.receive(" {\"id\":1,\"cmd\":\"echo\"}\r");
  loop.receive("\xE3\x80\x80{\"id\":2,\"cmd\":\"echo\",\"b\":[1,\"x/y\"],\"a\":null}\xC2\x85");
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"facts":{"calls":1},"id":1,"ok":true,"result":{}})",
                             R"({"facts":{"calls":2},"id":2,"ok":true,"result":{"a":null,"b":[1,"x/y"]}})",
                         }));
}

TEST_F(LineLoopTest, MapsEveryKindOfHandlerFailureToAnErrorAndGoesOn) {
  for (const char* cmd : {"stale", "refuse", "fail", "throw_int", "echo"}) {
    loop.receive(std::string("{\"id\":5,\"cmd\":\"") + cmd + "\"}");
  }
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
      R"({"error":{"code":"stale_ref","message":"[ref=3] is gone or changed: read the window again"},"facts":{"calls":1},"id":5,"ok":false})",
      R"({"error":{"code":"refused","message":"no allowed application is in front","refusal":{"code":"no_app"}},"facts":{"calls":2},"id":5,"ok":false})",
      R"({"error":{"code":"failed","message":"timed out"},"facts":{"calls":3},"id":5,"ok":false})",
      R"({"error":{"code":"failed","message":"unexpected error"},"facts":{"calls":4},"id":5,"ok":false})",
      R"({"facts":{"calls":5},"id":5,"ok":true,"result":{}})",
  }));
}

TEST_F(LineLoopTest, AnswersMalformedLinesAtOnceWithoutFacts) {
  const std::string notAnObject = R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})";
  const std::string badId = R"({"error":{"code":"bad_request","message":"id must be a positive integer"},"id":0,"ok":false})";
  struct Case {
    std::string line, response;
  };
  const Case cases[] = {
      {"[1]", notAnObject},
      {"hello", notAnObject},
      {std::string("{\"id\":1,\"cmd\":\"echo\"}\0", 22), notAnObject},
      {std::string("{\"id\":1,\"cmd\":\"ec\0ho\"}", 22), notAnObject},
      {std::string(100000, '['), notAnObject},
      {std::string(100000, '{'), notAnObject},
      {"{\"id\":9e15,\"cmd\":\"echo\"}", badId},
      {"{\"cmd\":\"cancel\",\"target\":1}", badId},
      {"{\"id\":4,\"cmd\":\"\"}", R"({"error":{"code":"bad_request","message":"cmd is required"},"id":4,"ok":false})"},
      {"{\"id\":8999999999999999}", R"({"error":{"code":"bad_request","message":"cmd is required"},"id":8999999999999999,"ok":false})"},
  };
  // A running request shows that these answers do not wait for the queue.
  loop.receive(R"({"id":1,"cmd":"block"})");
  handler.waitUntilHandled(1);
  for (const Case& c : cases) {
    loop.receive(c.line);
    ASSERT_FALSE(lines.all().empty()) << "no answer to " << testing::PrintToString(c.line.substr(0, 40));
    EXPECT_EQ(lines.all().back(), c.response) << testing::PrintToString(c.line.substr(0, 40));
  }
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all().size(), std::size(cases) + 1);
  EXPECT_EQ(handler.handled(), std::vector<int64_t>{1});
}

TEST_F(LineLoopTest, AnswersLargeIds) {
  loop.receive(R"({"id":8999999999999999,"cmd":"echo"})");
  loop.drain();
  EXPECT_EQ(lines.all(), Strings{R"({"facts":{"calls":1},"id":8999999999999999,"ok":true,"result":{}})"});
}

TEST_F(LineLoopTest, CancelStopsARunningRequestAtItsNextCheck) {
  loop.receive(R"({"id":1,"cmd":"block"})");
  handler.waitUntilHandled(1);
  loop.receive(R"({"id":2,"cmd":"cancel","target":1})");
  EXPECT_EQ(lines.all(), Strings{R"({"id":2,"ok":true,"result":{"cancelled":true}})"});
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all().back(), R"({"error":{"code":"cancelled","message":"cancelled"},"facts":{"calls":1},"id":1,"ok":false})");
}

TEST_F(LineLoopTest, CancelOfAQueuedRequestFailsItWithoutRunningButWithFacts) {
  loop.receive(R"({"id":1,"cmd":"block"})");
  handler.waitUntilHandled(1);
  loop.receive(R"({"id":2,"cmd":"echo"})");
  loop.receive(R"({"id":3,"cmd":"cancel","target":2})");
  loop.receive(R"({"id":4,"cmd":"cancel","target":2.0})");
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"id":3,"ok":true,"result":{"cancelled":true}})",
                             R"({"id":4,"ok":true,"result":{"cancelled":true}})",
                             R"({"facts":{"calls":1},"id":1,"ok":true,"result":{}})",
                             R"({"error":{"code":"cancelled","message":"cancelled"},"facts":{"calls":2},"id":2,"ok":false})",
                         }));
  EXPECT_EQ(handler.handled(), std::vector<int64_t>{1});
}

TEST_F(LineLoopTest, CancelFindsNothingWithoutAnOpenIntegerTarget) {
  loop.receive(R"({"id":1,"cmd":"echo"})");
  loop.drain();
  loop.receive(R"({"id":2,"cmd":"block"})");
  handler.waitUntilHandled(2);
  for (const char* target : {"", R"(,"target":1)", R"(,"target":99)", R"(,"target":"2")", R"(,"target":2.5)",
                             R"(,"target":[2])", R"(,"target":9e15)", R"(,"target":null)"}) {
    loop.receive(std::string(R"({"id":3,"cmd":"cancel")") + target + "}");
    EXPECT_EQ(lines.all().back(), R"({"id":3,"ok":true,"result":{"cancelled":false}})") << target;
  }
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all().back(), R"({"facts":{"calls":2},"id":2,"ok":true,"result":{}})");
}

TEST_F(LineLoopTest, CancelNeverReachesTheHandler) {
  loop.receive(R"({"id":1,"cmd":"cancel","target":1})");
  loop.drain();
  EXPECT_EQ(lines.all(), Strings{R"({"id":1,"ok":true,"result":{"cancelled":false}})"});
  EXPECT_EQ(handler.handled(), std::vector<int64_t>{});
}

TEST_F(LineLoopTest, ADuplicateIdBelongsToTheLatestRequestUntilTheEarlierOneFinishes) {
  loop.receive(R"({"id":1,"cmd":"block"})");
  handler.waitUntilHandled(1);
  loop.receive(R"({"id":5,"cmd":"block","n":1})");
  loop.receive(R"({"id":5,"cmd":"echo","n":2})");
  // Reaches only the later request.
  loop.receive(R"({"id":9,"cmd":"cancel","target":5})");
  handler.release(2);
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"id":9,"ok":true,"result":{"cancelled":true}})",
                             R"({"facts":{"calls":1},"id":1,"ok":true,"result":{}})",
                             R"({"facts":{"calls":2},"id":5,"ok":true,"result":{"n":1}})",
                             R"({"error":{"code":"cancelled","message":"cancelled"},"facts":{"calls":3},"id":5,"ok":false})",
                         }));
}

TEST_F(LineLoopTest, TheEarlierOfTwoDuplicatesTakesTheIdWithItWhenItFinishes) {
  loop.receive(R"({"id":5,"cmd":"block","n":1})");
  handler.waitUntilHandled(1);
  loop.receive(R"({"id":5,"cmd":"block","n":2})");
  handler.release();
  handler.waitUntilHandled(2);
  // The first request removed id 5 when it finished, though the second one had replaced it.
  loop.receive(R"({"id":9,"cmd":"cancel","target":5})");
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"facts":{"calls":1},"id":5,"ok":true,"result":{"n":1}})",
                             R"({"id":9,"ok":true,"result":{"cancelled":false}})",
                             R"({"facts":{"calls":2},"id":5,"ok":true,"result":{"n":2}})",
                         }));
}

TEST_F(LineLoopTest, AnswersWithoutFactsWhenThereAreNone) {
  handler.setFacts(FakeHandler::Facts::none);
  loop.receive(R"({"id":1,"cmd":"echo"})");
  loop.drain();
  handler.setFacts(FakeHandler::Facts::throwing);
  loop.receive(R"({"id":2,"cmd":"fail"})");
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"id":1,"ok":true,"result":{}})",
                             R"({"error":{"code":"failed","message":"timed out"},"id":2,"ok":false})",
                         }));
}

TEST_F(LineLoopTest, AResultThatCannotBeWrittenIsAnsweredWithTheFallbackLine) {
  loop.receive(R"({"id":3,"cmd":"nan"})");
  loop.drain();
  EXPECT_EQ(lines.all(), Strings{R"({"id":3,"ok":false})"});
}

TEST_F(LineLoopTest, RunSplitsLinesWhereverTheReadsBreak) {
  const std::string first = "{\"id\":1,\"cmd\":\"echo\"}\r\n";
  const std::string second = "\n  \n{\"id\":2,\"cmd\":\"echo\",\"s\":\"\xC3\xA9\"}\n";
  Strings bytes;
  for (char c : first + second) bytes.emplace_back(1, c);
  bytes.push_back("{\"id\":3,\"cmd\":\"echo\"}\n{\"id\":4,\"cmd\":\"echo\"}");  // two in one write, no final LF
  runOver(bytes);
  loop.drain();
  EXPECT_EQ(lines.all(), (Strings{
                             R"({"facts":{"calls":1},"id":1,"ok":true,"result":{}})",
                             "{\"facts\":{\"calls\":2},\"id\":2,\"ok\":true,\"result\":{\"s\":\"\xC3\xA9\"}}",
                             R"({"facts":{"calls":3},"id":3,"ok":true,"result":{}})",
                             R"({"facts":{"calls":4},"id":4,"ok":true,"result":{}})",
                         }));
}

TEST_F(LineLoopTest, RunReplacesInvalidUTF8BeforeParsing) {
  // The malformed line comes first: it is answered before the request behind it is queued.
  runOver({"\xFF\n{\"id\":1,\"cmd\":\"echo\",\"s\":\"a\xC0\xAF" "b\xF0\x9F\x98\"}\n"});
  loop.drain();
  EXPECT_EQ(lines.all(),
            (Strings{R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})",
                     "{\"facts\":{\"calls\":1},\"id\":1,\"ok\":true,\"result\":{\"s\":\"a\xEF\xBF\xBD\xEF\xBF\xBD"
                     "b\xEF\xBF\xBD\"}}"}));
}

TEST_F(LineLoopTest, RunCarriesATenMegabyteLine) {
  const std::string text(10 * 1024 * 1024, 'x');
  runOver({"{\"id\":1,\"cmd\":\"echo\",\"text\":\"" + text + "\"}\n"});
  loop.drain();
  EXPECT_EQ(lines.all(), Strings{"{\"facts\":{\"calls\":1},\"id\":1,\"ok\":true,\"result\":{\"text\":\"" + text + "\"}}"});
}

TEST_F(LineLoopTest, EndOfInputReportsAtOnceWithoutWaitingForTheQueue) {
  // The running request is released only after onEOF has been called.
  runOver({R"({"id":1,"cmd":"block"})" "\n" R"({"id":2,"cmd":"echo"})" "\n"});
  EXPECT_EQ(lines.all(), Strings{});
  handler.release();
  loop.drain();
  EXPECT_EQ(lines.all().size(), 2u);
}

TEST_F(LineLoopTest, AnswersEveryParsedRequestExactlyOnce) {
  // A mixed stream: good, failing, refused, cancelled, cancels, blank and malformed lines, with
  // repeated ids, written in pieces that cut lines anywhere.
  std::string stream;
  std::map<int64_t, int> expected;
  int malformed = 0;
  for (int64_t id = 1; id <= 600; ++id) {
    const std::string prefix = "{\"id\":" + std::to_string(id);
    switch (id % 6) {
      case 0: stream += prefix + ",\"cmd\":\"echo\"}\n"; break;
      case 1: stream += prefix + ",\"cmd\":\"fail\"}\r\n"; break;
      case 2: stream += prefix + ",\"cmd\":\"refuse\"}\n \n"; break;
      case 3: stream += prefix + ",\"cmd\":\"cancel\",\"target\":" + std::to_string(id - 3) + "}\n"; break;
      case 4: stream += prefix + ",\"cmd\":\"\"}\n"; break;
      case 5: stream += prefix + ",\"cmd\"\n"; ++malformed; continue;
    }
    ++expected[id];
  }
  Strings pieces;
  for (size_t at = 0; at < stream.size(); at += 777) pieces.push_back(stream.substr(at, 777));
  runOver(pieces);
  loop.drain();

  std::map<int64_t, int> answered;
  for (const std::string& line : lines.all()) ++answered[*JSON::parse(line).find("id")->asInt()];
  EXPECT_EQ(answered[0], malformed);
  answered.erase(0);
  EXPECT_EQ(answered, expected);
}

}  // namespace
}  // namespace quorl
