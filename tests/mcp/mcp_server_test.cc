#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "commands/system_handler.h"
#include "mcp/mcp_server.h"
#include "platform/sim/scene.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/json.h"

namespace quorl {
namespace {

// The engine of the process on the form scene, with two things a test can change: "type" can be
// held at its start until released, and the layout hash of the facts can be replaced.
class Engine final : public RequestHandler {
 public:
  Engine() : sim(Scene::load(std::string(QUORL_SOURCE_DIR) + "/tests/fixtures/scenes/form.json"), ClockMode::fake) {}

  JSON handle(const Request& request, Cancellation& cancel) override {
    if (request.cmd == "type") {
      std::unique_lock lock(gateLock_);
      gateChanged_.wait(lock, [this] { return !holdTyping_; });
    }
    return handler.handle(request, cancel);
  }
  std::optional<JSON> facts() override {
    std::optional<JSON> facts = handler.facts();
    std::lock_guard lock(gateLock_);
    if (layoutHash_) facts->set("layoutHash", *layoutHash_);
    if (displayLost_) facts->set("displays", JSON::array());
    return facts;
  }

  void holdTyping(bool hold) {
    {
      std::lock_guard lock(gateLock_);
      holdTyping_ = hold;
    }
    gateChanged_.notify_all();
  }
  // The facts say what a backend says that cannot open its display: no displays.
  void loseDisplay() {
    std::lock_guard lock(gateLock_);
    displayLost_ = true;
  }
  void changeLayoutHash(std::string hash) {
    std::lock_guard lock(gateLock_);
    layoutHash_ = std::move(hash);
  }

  SimDesktop sim;
  SystemHandler handler{Platform{sim, sim, sim, sim, sim, sim, sim}};

 private:
  std::mutex gateLock_;
  std::condition_variable gateChanged_;
  bool holdTyping_ = false;
  std::optional<std::string> layoutHash_;
  bool displayLost_ = false;
};

constexpr std::string_view statelessMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}})";

McpOptions notesOnly() {
  McpOptions options;
  options.allowed = {"com.example.Notes"};
  return options;
}

class Server {
 public:
  explicit Server(McpOptions options = notesOnly())
      : server(engine, [this](std::string_view line) {
          std::lock_guard lock(linesLock_);
          lines_.emplace_back(line);
        }, std::move(options)) {}

  // Every line written in answer to `input`, once the queue is idle.
  std::vector<JSON> exchange(std::string_view input) {
    server.receive(input);
    server.drain();
    return take();
  }
  // The one answer to `input`.
  JSON answer(std::string_view input) {
    std::vector<JSON> lines = exchange(input);
    EXPECT_EQ(lines.size(), 1u) << input;
    return lines.empty() ? JSON() : lines.back();
  }
  std::vector<JSON> take() {
    std::lock_guard lock(linesLock_);
    std::vector<JSON> lines;
    for (const std::string& line : lines_) lines.push_back(JSON::parse(line));
    lines_.clear();
    return lines;
  }
  void initialize() { answer(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"); }
  JSON call(std::string_view tool, std::string_view arguments) {
    return answer(R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":")" + std::string(tool) +
                  R"(","arguments":)" + std::string(arguments) + "}}");
  }

  Engine engine;
  McpServer server;

 private:
  std::mutex linesLock_;
  std::vector<std::string> lines_;
};

// The outline line that shows `label`.
std::string lineOf(const std::string& outline, std::string_view label) {
  const size_t at = outline.find(label);
  if (at == std::string::npos) return "";
  const size_t start = outline.rfind('\n', at) + 1;
  return outline.substr(start, outline.find('\n', at) - start);
}

std::string text(const JSON& answer) {
  const JSON* content = answer.find("result") ? answer.find("result")->find("content") : nullptr;
  return content ? *content->asArray()->at(0).find("text")->asString() : answer.write();
}

TEST(McpServer, JsonRpcErrorsCarryTheirCodes) {
  Server s;
  s.initialize();
  struct Case {
    std::string line;
    int code;
    JSON id;
  };
  const std::vector<Case> cases = {
      {"{not json", -32700, nullptr},
      {"[1,2]", -32600, nullptr},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600, 1},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":2,"method":7})", -32600, 2},
      {R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})", -32601, 3},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"format_disk"}})", -32602, 4},
      {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":[]})", -32602, 6},
  };
  for (const Case& c : cases) {
    const JSON answer = s.answer(c.line);
    EXPECT_EQ(*answer.find("id"), c.id) << c.line;
    EXPECT_EQ(*answer.find("error")->find("code"), JSON(c.code)) << c.line << " -> " << answer.write();
  }
  // Notifications and replies get no answer, known or not.
  EXPECT_TRUE(s.exchange(R"({"jsonrpc":"2.0","method":"notifications/initialized"})").empty());
  EXPECT_TRUE(s.exchange(R"({"jsonrpc":"2.0","method":"notifications/whatever","params":{}})").empty());
  EXPECT_TRUE(s.exchange(R"({"jsonrpc":"2.0","id":9,"result":{}})").empty());
}

TEST(McpServer, ArgumentsOutsideTheSchemaAreErrorResultsTheModelReads) {
  Server s;
  s.initialize();
  const JSON answer = s.call("click", R"({"ref":"1"})");
  EXPECT_EQ(*answer.find("result")->find("isError"), JSON(true)) << answer.write();
  EXPECT_NE(text(answer).find("arguments.ref must be an integer"), std::string::npos) << text(answer);
  EXPECT_NE(text(answer).find("\nDesktop: front app Notes"), std::string::npos) << text(answer);
}

TEST(McpServer, WithoutADisplayEveryToolSaysSoAndHowToFixIt) {
  McpOptions options = notesOnly();
  options.environment = {"DISPLAY=:9 (from the environment)", "XAUTHORITY is unset"};
  Server s(options);
  s.initialize();
  s.engine.loseDisplay();
  for (const auto& [tool, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"list_apps", "{}"}, {"desktop_state", "{}"}, {"read_window", "{}"}, {"click", R"({"ref":1})"},
           {"read_window", R"({"app":"com.example.Mail"})"}}) {
    const JSON answer = s.call(tool, arguments);
    EXPECT_EQ(*answer.find("result")->find("isError"), JSON(true)) << tool << " " << answer.write();
    for (const std::string phrase : {"the display cannot be reached", "(DISPLAY=:9 (from the environment); XAUTHORITY is unset)",
                                     "add DISPLAY and XAUTHORITY to this server's env", "--display",
                                     "\nDesktop: unknown, as the display cannot be reached."}) {
      EXPECT_NE(text(answer).find(phrase), std::string::npos) << tool << ": " << text(answer);
    }
  }
}

TEST(McpServer, InitializeNegotiatesTheHandshakeVersion) {
  struct Case {
    std::string asked;
    std::string answered;
  };
  for (const Case& c : std::vector<Case>{{"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"},
                                         {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2025-11-25"},
                                         {"2026-07-28", "2025-11-25"}}) {
    Server s;
    const JSON answer = s.answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" +
                                 c.asked + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
    const JSON& result = *answer.find("result");
    EXPECT_EQ(*result.find("protocolVersion"), JSON(c.answered)) << c.asked;
    EXPECT_EQ(*result.find("serverInfo")->find("name"), JSON("quorl-computer"));
    EXPECT_EQ(*result.find("serverInfo")->find("title"), JSON("quorl-computer on Quorl Test Mac (system 14.5.0)"));
    EXPECT_NE(result.find("instructions")->asString()->find("Allowed: com.example.Notes"), std::string::npos);
    EXPECT_EQ(*result.find("capabilities"), JSON::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(result.find("resultType"), nullptr);
  }
}

TEST(McpServer, StatelessRequestsNameTheirVersionInMeta) {
  Server s;
  // Without a handshake and without _meta, the era is unknown.
  EXPECT_EQ(*s.answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").find("error")->find("code"), JSON(-32602));

  const JSON discover = *s.answer(R"({"jsonrpc":"2.0","id":2,"method":"server/discover","params":{)" +
                                  std::string(statelessMeta) + "}}")
                             .find("result");
  EXPECT_EQ(discover.find("supportedVersions")->write(), R"(["2026-07-28","2025-11-25","2025-06-18","2025-03-26"])");
  EXPECT_EQ(*discover.find("resultType"), JSON("complete"));
  EXPECT_EQ(*discover.find("_meta")->find("io.modelcontextprotocol/serverInfo")->find("name"), JSON("quorl-computer"));
  EXPECT_TRUE(discover.find("instructions")->isString());

  const JSON list = *s.answer(R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{)" + std::string(statelessMeta) + "}}")
                         .find("result");
  EXPECT_EQ(list.find("tools")->asArray()->size(), 12u);
  EXPECT_EQ(*list.find("resultType"), JSON("complete"));
  EXPECT_TRUE(list.find("ttlMs")->asInt());
  EXPECT_EQ(*list.find("cacheScope"), JSON("public"));

  const JSON unsupported = s.answer(
      R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2027-01-01","io.modelcontextprotocol/clientCapabilities":{}}}})");
  EXPECT_EQ(*unsupported.find("error")->find("code"), JSON(-32022));
  EXPECT_EQ(*unsupported.find("error")->find("data")->find("requested"), JSON("2027-01-01"));
  EXPECT_EQ(unsupported.find("error")->find("data")->find("supported")->asArray()->front(), JSON("2026-07-28"));

  const JSON noCapabilities = s.answer(
      R"({"jsonrpc":"2.0","id":5,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})");
  EXPECT_EQ(*noCapabilities.find("error")->find("code"), JSON(-32602));

  // A handshake after discovery is still answered, and then plain requests are of its era.
  s.initialize();
  const JSON legacyList = *s.answer(R"({"jsonrpc":"2.0","id":6,"method":"tools/list"})").find("result");
  EXPECT_EQ(legacyList.find("resultType"), nullptr);
  EXPECT_EQ(legacyList.find("ttlMs"), nullptr);
  EXPECT_EQ(*s.answer(R"({"jsonrpc":"2.0","id":7,"method":"ping"})").find("result"), JSON::object());
}

TEST(McpServer, AnyIdComesBackAsSent) {
  Server s;
  s.initialize();
  for (const std::string id : {"0", "-7", "\"a b\"", "9007199254740", "1"}) {
    const JSON answer =
        s.answer(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"desktop_state"}})");
    EXPECT_EQ(answer.find("id")->write(), id);
    EXPECT_NE(text(answer).find("Desktop: front app Notes (com.example.Notes)"), std::string::npos) << text(answer);
  }
}

TEST(McpServer, ReadClickAndTypeGoThroughTheEngine) {
  Server s;
  s.initialize();
  const JSON read = s.call("read_window", "{}");
  const std::string outline = text(read);
  EXPECT_NE(outline.find("\"Remember me\""), std::string::npos) << outline;
  // The outline is the whole answer: no structured copy that a host could show instead.
  EXPECT_EQ(read.find("result")->find("structuredContent"), nullptr);
  EXPECT_TRUE(read.find("result")->find("_meta")->find("computer.quorl/facts")->find("layoutHash"));

  const size_t line = outline.find("\"Remember me\"");
  const size_t refAt = outline.find("[ref=", line);
  const std::string ref = outline.substr(refAt + 5, outline.find(']', refAt) - refAt - 5);
  const JSON click = s.call("click", R"({"ref":)" + ref + "}");
  EXPECT_EQ(click.find("result")->find("isError"), nullptr) << click.write();
  EXPECT_EQ(lineOf(text(s.call("read_window", "{}")), "Remember me"), "- checkbox \"Remember me\" [ref=8] (checked)");

  const JSON typed = s.call("type_text", R"({"text":"Ada Lovelace"})");
  EXPECT_EQ(text(typed).substr(0, text(typed).find('\n')), "Typed 12 characters.");

  // A stale ref after a new read is an error result that points at read_window.
  const JSON stale = s.call("click", R"({"ref":999})");
  EXPECT_EQ(*stale.find("result")->find("isError"), JSON(true));
  EXPECT_NE(text(stale).find("read_window"), std::string::npos) << text(stale);
}

TEST(McpServer, ScreenshotPixelsLandOnTheElementDrawnThere) {
  Server s;
  s.initialize();
  const JSON early = s.call("click", R"({"x":10,"y":10})");
  EXPECT_EQ(*early.find("result")->find("isError"), JSON(true));
  EXPECT_NE(text(early).find("call screenshot first"), std::string::npos);
  // Refused by the face itself, and still ending with the desktop line and carrying the facts.
  EXPECT_NE(text(early).find("\nDesktop: front app Notes"), std::string::npos) << text(early);
  EXPECT_TRUE(early.find("result")->find("_meta")->find("computer.quorl/facts"));

  const JSON shot = s.call("screenshot", R"({"maxEdge":720})");
  const JSON::Array& content = *shot.find("result")->find("content")->asArray();
  ASSERT_EQ(content.size(), 2u) << shot.write();
  // The Notes window is on the 1440x900 display: at most 720 pixels wide, half a point per pixel.
  EXPECT_NE(text(shot).find("Screenshot 1: display 1, 720x450 pixels"), std::string::npos) << text(shot);
  // "Remember me" at window 130,196 140x20, the window at 100,60: its centre is 300,266 points.
  const JSON click = s.call("click", R"({"x":150,"y":133,"screenshot":1})");
  EXPECT_EQ(click.find("result")->find("isError"), nullptr) << click.write();
  EXPECT_EQ(*click.find("result")->find("structuredContent")->find("at"), JSON::parse(R"({"x":300,"y":266})"));
  EXPECT_EQ(lineOf(text(s.call("read_window", "{}")), "Remember me"), "- checkbox \"Remember me\" [ref=8] (checked)");
  // Its frame in points and in the screenshot's pixels, which the model can compare with the image.
  const JSON inspected = s.call("inspect", R"({"ref":8})");
  EXPECT_NE(text(inspected).find("at x 230.0, y 256.0, 140.0 wide and 20.0 high in screen points and x 115.0, y "
                                 "128.0, 70.0 wide and 10.0 high in pixels of screenshot 1"),
            std::string::npos)
      << text(inspected);

  // Once another screenshot is taken, the first one's pixels are refused and nothing is clicked.
  EXPECT_NE(text(s.call("screenshot", "{}")).find("Screenshot 2:"), std::string::npos);
  const JSON old = s.call("click", R"({"x":150,"y":133,"screenshot":1})");
  EXPECT_EQ(*old.find("result")->find("isError"), JSON(true));
  EXPECT_NE(text(old).find("stale_screenshot: screenshot 1 is not the latest; the latest is screenshot 2"),
            std::string::npos)
      << text(old);
  EXPECT_EQ(lineOf(text(s.call("read_window", "{}")), "Remember me"), "- checkbox \"Remember me\" [ref=8] (checked)");

  s.engine.changeLayoutHash("ffffffffffffffff");
  const JSON moved = s.call("click", R"({"x":150,"y":133})");
  EXPECT_EQ(*moved.find("result")->find("isError"), JSON(true));
  EXPECT_NE(text(moved).find("take a new screenshot"), std::string::npos) << text(moved);
}

TEST(McpServer, ProgressArrivesBeforeTheResultAndACancelledCallIsNeverAnswered) {
  Server s;
  s.initialize();
  const std::string longText(70, 'x');
  const std::vector<JSON> lines = s.exchange(
      R"({"jsonrpc":"2.0","id":"t","method":"tools/call","params":{"name":"type_text","arguments":{"text":")" +
      longText + R"("},"_meta":{"progressToken":"p"}}})");
  ASSERT_GE(lines.size(), 3u);
  for (size_t index = 0; index + 1 < lines.size(); ++index) {
    EXPECT_EQ(*lines[index].find("method"), JSON("notifications/progress"));
    EXPECT_EQ(*lines[index].find("params")->find("progressToken"), JSON("p"));
    EXPECT_EQ(*lines[index].find("params")->find("progress"), JSON(static_cast<int>(index) + 1));
  }
  EXPECT_EQ(*lines[0].find("params")->find("message"), JSON("type_text: started"));
  EXPECT_EQ(*lines[1].find("params")->find("message"), JSON("type_text: typed 1 of 4 pieces"));
  EXPECT_EQ(*lines.back().find("id"), JSON("t"));

  s.engine.holdTyping(true);
  s.server.receive(R"({"jsonrpc":"2.0","id":-1,"method":"tools/call","params":{"name":"type_text","arguments":{"text":"never"}}})");
  s.server.receive(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":-1,"reason":"user"}})");
  s.engine.holdTyping(false);
  s.server.drain();
  EXPECT_TRUE(s.take().empty());
  // The queue goes on with the next call.
  EXPECT_EQ(*s.call("desktop_state", "{}").find("id"), JSON("c"));
}

}  // namespace
}  // namespace quorl
