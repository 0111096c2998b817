// The binary on the simulated desktop, over pipes: the exact wire text, a session as an agent
// drives it, the guard, cancellation and the end of input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session.h"
#include "protocol/json.h"

namespace quorl {
namespace {

constexpr const char* notes = R"("allowedBundleIds":["com.example.Notes"])";

JSON parsed(const std::string& line) { return JSON::parse(line); }

std::string member(const std::string& line, const std::string& name) {
  const JSON response = parsed(line);
  const JSON* value = response.find(name);
  return value ? value->write() : "absent";
}

// The response line without its facts, which change with the clock.
std::string withoutFacts(const std::string& line) {
  JSON response = parsed(line);
  response.asObject()->erase("facts");
  return response.write();
}

std::string outline(Session& session) {
  const std::string line = session.request(std::string(R"({"id":90,"cmd":"read",)") + notes + "}");
  const JSON response = parsed(line);
  const JSON* result = response.find("result");
  const JSON* text = result ? result->find("outline") : nullptr;
  if (!text || !text->isString()) throw std::runtime_error("no outline in " + line);
  return *text->asString();
}

TEST(Wire, MalformedLinesAreAnsweredAtOnceWithoutFacts) {
  Session session = Session::simulating("form.json");
  const std::pair<std::string, std::string> cases[] = {
      {"not json", R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})"},
      {"[1,2]", R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})"},
      {R"({"id":0,"cmd":"hello"})", R"({"error":{"code":"bad_request","message":"id must be a positive integer"},"id":0,"ok":false})"},
      {R"({"id":9e15,"cmd":"hello"})", R"({"error":{"code":"bad_request","message":"id must be a positive integer"},"id":0,"ok":false})"},
      {R"({"id":5})", R"({"error":{"code":"bad_request","message":"cmd is required"},"id":5,"ok":false})"},
      {"\xff{\"id\":1}", R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})"},
      {std::string(100000, '['), R"({"error":{"code":"bad_request","message":"not a JSON object"},"id":0,"ok":false})"},
      {R"({"id":4,"cmd":"cancel","target":77})", R"({"id":4,"ok":true,"result":{"cancelled":false}})"},
  };
  for (const auto& [line, expected] : cases) {
    session.write("   \r\n\n");  // blank lines get no answer
    EXPECT_EQ(session.request(line + "\r"), expected) << line.substr(0, 40);
  }
}

TEST(Wire, QueuedRequestsCarryFactsInSortedMemberOrder) {
  Session session = Session::simulating("form.json");
  const std::string hello = session.request(R"({"id":1.0,"cmd":"hello","extra":[1]})");
  EXPECT_EQ(withoutFacts(hello),
            R"({"id":1,"ok":true,"result":{"name":"Quorl Test Mac","os":{"major":14,"minor":5,"patch":0},"protocol":1,"version":")" QUORL_VERSION R"("}})");
  EXPECT_EQ(hello.rfind(R"({"facts":{"displays":[)", 0), 0u) << hello;
  const JSON facts = *parsed(hello).find("facts");
  EXPECT_EQ(facts.find("layoutHash")->write(), R"("2b19f95eb25dde34")");
  EXPECT_EQ(facts.find("front")->write(), R"({"bundleId":"com.example.Notes","name":"Notes"})");
  EXPECT_EQ(facts.find("agentPointer"), nullptr);
  EXPECT_EQ(facts.find("personInputAgoSec")->write(), facts.find("hidIdleSec")->write());

  EXPECT_EQ(withoutFacts(session.request(R"({"id":2,"cmd":" hello"})")),
            R"({"error":{"code":"unknown_command","message":"unknown command  hello"},"id":2,"ok":false})");
}

TEST(Session, ReadClickTypeAndReadAgain) {
  Session session = Session::simulating("form.json");
  const std::string before = outline(session);
  ASSERT_NE(before.find(R"(- checkbox "Remember me" [ref=8] (unchecked))"), std::string::npos) << before;
  ASSERT_NE(before.find(R"(- text field [ref=6] placeholder "you@example.com")"), std::string::npos) << before;

  const std::string click = session.request(std::string(R"({"id":2,"cmd":"click","ref":8,)") + notes + "}");
  EXPECT_EQ(member(click, "result"), R"({"at":{"x":300,"y":266},"kind":"toggle","name":"Remember me"})");
  const JSON facts = *parsed(click).find("facts");
  EXPECT_EQ(facts.find("agentPointer")->write(), R"({"x":300,"y":266})");
  EXPECT_EQ(facts.find("pointerMoved")->write(), "false");

  const std::string typed =
      session.request(std::string(R"({"id":3,"cmd":"type","ref":6,"text":"ana@example.com",)") + notes + "}");
  EXPECT_EQ(member(typed, "result"), R"({"chars":15})");

  const std::string after = outline(session);
  EXPECT_NE(after.find(R"(- checkbox "Remember me" [ref=8] (checked))"), std::string::npos) << after;
  EXPECT_NE(after.find(R"(- text field [ref=6] (focused): "ana@example.com")"), std::string::npos) << after;
}

TEST(Session, TheGuardRefusesAndNothingChanges) {
  Session session = Session::simulating("form.json");
  const std::string before = outline(session);

  const std::string password =
      session.request(std::string(R"({"id":2,"cmd":"type","ref":7,"text":"secret",)") + notes + "}");
  EXPECT_EQ(member(password, "error"),
            R"({"code":"refused","message":"the focused element of Notes is a password field: text and keys that type )"
            R"(are never sent to it","refusal":{"code":"secure_field"}})");

  EXPECT_EQ(member(session.request(R"({"id":3,"cmd":"activate","bundleId":"com.example.Mail"})"), "result"),
            R"({"front":true,"running":true})");
  const std::string click = session.request(std::string(R"({"id":4,"cmd":"click","ref":8,)") + notes + "}");
  EXPECT_EQ(member(click, "error"),
            R"({"code":"refused","message":"another app is in the way","refusal":{"app":{"bundleId":"com.example.Mail","name":"Mail"},"code":"app_in_the_way"}})");

  session.request(R"({"id":5,"cmd":"activate","bundleId":"com.example.Notes"})");
  const std::string after = outline(session);
  EXPECT_NE(after.find(R"(- checkbox "Remember me" [ref=8] (unchecked))"), std::string::npos) << after;
  EXPECT_EQ(after.find("secret"), std::string::npos) << after;
}

TEST(Session, CaptureAnswersAPngOfTheAllowedWindowsDisplay) {
  Session session = Session::simulating("form.json");
  const JSON response = parsed(session.request(std::string(R"({"id":1,"cmd":"capture",)") + notes + "}"));
  const JSON result = *response.find("result");
  EXPECT_EQ(result.find("png")->asString()->rfind("iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(result.find("record")->find("capturedW")->write(), "1280");
  EXPECT_EQ(result.find("app")->write(), R"({"bundleId":"com.example.Notes","name":"Notes"})");
}

TEST(Cancellation, QueuedAndRunningRequestsStopWithFacts) {
  Session session = Session::simulating("form.json");
  // 4000 characters are typed in 200 pieces, each followed by an 8 ms pause: long enough to cancel.
  session.send(std::string(R"({"id":10,"cmd":"type","text":")") + std::string(4000, 'x') + "\"," + notes + "}");
  session.send(R"({"id":11,"cmd":"hello"})");
  session.send(R"({"id":12,"cmd":"cancel","target":11})");
  session.send(R"({"id":13,"cmd":"cancel","target":10})");
  EXPECT_EQ(*session.readLine(), R"({"id":12,"ok":true,"result":{"cancelled":true}})");
  EXPECT_EQ(*session.readLine(), R"({"id":13,"ok":true,"result":{"cancelled":true}})");
  for (const char* id : {"10", "11"}) {
    const std::string line = *session.readLine();
    EXPECT_EQ(member(line, "id"), id);
    EXPECT_EQ(member(line, "error"), R"({"code":"cancelled","message":"cancelled"})");
    EXPECT_NE(member(line, "facts"), "absent");
  }
  EXPECT_EQ(session.request(R"({"id":14,"cmd":"cancel","target":10})"), R"({"id":14,"ok":true,"result":{"cancelled":false}})");
}

TEST(EndOfInput, ExitsAtOnceWithStatusZeroWithoutAnsweringQueuedRequests) {
  Session session = Session::simulating("form.json");
  session.send(std::string(R"({"id":1,"cmd":"type","text":")") + std::string(20000, 'x') + "\"," + notes + "}");
  session.send(R"({"id":2,"cmd":"hello"})");
  session.closeInput();
  EXPECT_EQ(session.exitStatus(5), 0);
}

#ifdef QUORL_X11
// Sets environment variables for the processes a test starts, and restores them.
class ScopedEnvironment {
 public:
  void unset(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(RealDesktop, WithoutADisplayOrBusItStillAnswersAndRefuses) {
  ScopedEnvironment environment;
  environment.unset("DISPLAY");
  environment.unset("DBUS_SESSION_BUS_ADDRESS");
  Session session({});
  const std::string hello = session.request(R"({"id":1,"cmd":"hello"})");
  EXPECT_EQ(member(hello, "ok"), "true") << hello;
  const JSON facts = *parsed(hello).find("facts");
  EXPECT_EQ(facts.find("permissions")->write(), R"({"accessibility":false,"screenRecording":false})");
  EXPECT_EQ(member(session.request(std::string(R"({"id":2,"cmd":"read",)") + notes + "}"), "error"),
            R"({"code":"refused","message":"Accessibility is off","refusal":{"code":"permission_missing","permission":"accessibility"}})");
  session.closeInput();
  EXPECT_EQ(session.exitStatus(5), 0);
}
#else
TEST(RealDesktop, ABuildWithoutItExitsAtOnceInsteadOfServingNothing) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"mcp"}}) {
    Session session(arguments);
    EXPECT_EQ(session.readLine(5), std::nullopt) << testing::PrintToString(arguments);
    EXPECT_EQ(session.exitStatus(5), 2) << testing::PrintToString(arguments);
  }
}
#endif

}  // namespace
}  // namespace quorl
