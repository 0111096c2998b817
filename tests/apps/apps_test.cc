#include "apps/apps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "protocol/helper_error.h"

namespace quorl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Running: Notes (front), Mail (hidden), Dock (accessory), Agent (background only), Helper (no
// bundle id), Quitting (terminated), a nameless application and Éclair. Installed only:
// Calculator, My.Tool, "Web.app Studio", two bundles named Tool.app in different folders, and
// Broken.app, which has no bundle id.
constexpr const char* desktopScene = R"({
  "apps": [
    {"bundleId": "com.example.Notes", "name": "Notes", "path": "/Applications/Notes.app", "icon": "#f5c400"},
    {"bundleId": "com.example.Mail", "name": "Mail", "hidden": true, "path": "/Applications/Mail.app",
     "icon": "#1e88e5"},
    {"bundleId": "com.example.Dock", "name": "Dock", "policy": "accessory", "icon": "#303030"},
    {"bundleId": "com.example.Agent", "name": "Agent", "policy": "prohibited"},
    {"name": "Helper"},
    {"bundleId": "com.example.Quitting", "name": "Quitting", "terminated": true},
    {"bundleId": "com.example.Nameless"},
    {"bundleId": "com.example.Eclair", "name": "\u00c9clair"},
    {"bundleId": "com.example.Calculator", "name": "Calculator", "running": false,
     "path": "/System/Applications/Calculator.app", "icon": "#ff9800"},
    {"bundleId": "com.example.MyTool", "running": false, "path": "/Applications/My.Tool.app"},
    {"bundleId": "com.example.Studio", "running": false, "path": "/Applications/Utilities/Web.app Studio.app"},
    {"bundleId": "com.example.ToolA", "running": false, "path": "/Applications/Tool.app"},
    {"bundleId": "com.example.ToolB", "running": false, "path": "/System/Applications/Tool.app"},
    {"name": "Broken", "running": false, "path": "/Applications/Broken.app"}
  ],
  "front": "com.example.Notes"
})";

std::unique_ptr<SimDesktop> desktopFrom(const JSON& scene) {
  return std::make_unique<SimDesktop>(Scene::parse(scene), ClockMode::fake);
}

std::unique_ptr<SimDesktop> sampleDesktop() { return desktopFrom(JSON::parse(desktopScene)); }

std::vector<std::string> logLinesStartingWith(const SimDesktop& desktop, std::string_view prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : desktop.log()) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

JSON withoutIcon(JSON description) {
  if (JSON::Object* members = description.asObject()) members->erase("icon");
  return description;
}

const JSON& entries(const JSON& listing) { return *listing.find("apps"); }

JSON frontAnswer(bool running, bool front) { return JSON::object({{"running", running}, {"front", front}}); }

// Passes every call to a workspace; tests override the calls they watch or bend.
class ForwardingWorkspace : public Workspace {
 public:
  explicit ForwardingWorkspace(Workspace& inner) : inner_(inner) {}
  std::vector<RunningApp> runningApplications() override { return inner_.runningApplications(); }
  std::optional<RunningApp> frontApplication() override { return inner_.frontApplication(); }
  std::optional<RunningApp> runningApplication(int32_t pid) override { return inner_.runningApplication(pid); }
  std::optional<Image> applicationIcon(int32_t pid, int64_t side) override { return inner_.applicationIcon(pid, side); }
  std::optional<Image> fileIcon(const std::string& path, int64_t side) override { return inner_.fileIcon(path, side); }
  std::optional<std::string> applicationPath(const std::string& bundleId) override {
    return inner_.applicationPath(bundleId);
  }
  std::optional<std::vector<std::string>> listFolder(const std::string& path) override {
    return inner_.listFolder(path);
  }
  std::optional<BundleInfo> bundle(const std::string& path) override { return inner_.bundle(path); }
  std::vector<std::string> applicationFolders() override { return inner_.applicationFolders(); }
  std::string bundleSuffix() override { return inner_.bundleSuffix(); }
  void launch(const std::string& path, std::function<void(Outcome<int32_t>)> done) override {
    inner_.launch(path, std::move(done));
  }
  bool activate(int32_t pid) override { return inner_.activate(pid); }
  bool unhide(int32_t pid) override { return inner_.unhide(pid); }
  std::optional<std::string> accessibilitySwitch(int32_t pid) override { return inner_.accessibilitySwitch(pid); }
  std::optional<std::string> hostName() override { return inner_.hostName(); }
  OSVersion osVersion() override { return inner_.osVersion(); }

 private:
  Workspace& inner_;
};

// The desktop's platform with another workspace in its place.
Platform platformWith(SimDesktop& desktop, Workspace& workspace) {
  Platform platform = desktop.platform();
  return {platform.accessibility, platform.input,     platform.windowServer, platform.screenCapture, workspace,
          platform.clock,         platform.mainThread};
}

// --- apps ---

TEST(AppsList, ListsRegularApplicationsWithBundleIdsInWorkspaceOrder) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  JSON listing = apps.list();

  std::vector<JSON> described;
  for (const JSON& entry : *entries(listing).asArray()) described.push_back(withoutIcon(entry));
  EXPECT_THAT(
      described,
      ElementsAre(
          JSON::object({{"bundleId", "com.example.Notes"}, {"name", "Notes"}, {"active", true}, {"hidden", false}}),
          JSON::object({{"bundleId", "com.example.Mail"}, {"name", "Mail"}, {"active", false}, {"hidden", true}}),
          JSON::object({{"bundleId", "com.example.Nameless"},
                        {"name", "com.example.Nameless"},
                        {"active", false},
                        {"hidden", false}}),
          JSON::object(
              {{"bundleId", "com.example.Eclair"}, {"name", "\u00c9clair"}, {"active", false}, {"hidden", false}})));
  // Only the applications whose icon could be drawn carry one.
  const JSON::Array& listed = *entries(listing).asArray();
  EXPECT_THAT(*listed[0].find("icon")->asString(), StartsWith("data:image/png;base64,"));
  EXPECT_EQ(listed[2].find("icon"), nullptr);
}

TEST(AppsList, KeepsTheFirst200QualifyingApplicationsUnsorted) {
  JSON::Array sceneApps;
  for (int i = 0; i < 320; ++i) {
    // Names run against the order, so that any sorting would show.
    JSON app = JSON::object(
        {{"bundleId", "com.example.app" + std::to_string(i)}, {"name", "App " + std::to_string(1000 - i)}});
    if (i % 3 == 1) app.set("policy", i % 2 ? "accessory" : "prohibited");
    sceneApps.push_back(std::move(app));
  }
  auto desktop = desktopFrom(JSON::object({{"apps", std::move(sceneApps)}}));
  Apps apps(desktop->platform());

  std::vector<std::string> listed;
  const JSON listing = apps.list();
  for (const JSON& entry : *entries(listing).asArray()) listed.push_back(*entry.find("bundleId")->asString());

  std::vector<std::string> expected;
  for (int i = 0; expected.size() < 200; ++i) {
    if (i % 3 != 1) expected.push_back("com.example.app" + std::to_string(i));
  }
  EXPECT_EQ(listed, expected);
}

TEST(AppsList, CleansNamesToOneShortLine) {
  auto desktop = desktopFrom(
      JSON::object({{"apps", JSON::array({JSON::object({{"bundleId", "com.example.Long"},
                                                        {"name", "  Two\tWords\n" + std::string(300, 'x')}})})}}));
  Apps apps(desktop->platform());
  const std::string name = *(*entries(apps.list()).asArray())[0].find("name")->asString();
  EXPECT_EQ(name, "Two Words " + std::string(189, 'x') + "\u2026");
}

TEST(AppsList, SeveralProcessesOfOneApplicationAreOneEntry) {
  auto desktop = desktopFrom(JSON::parse(R"({"apps": [
    {"bundleId": "com.example.Browser", "name": "Browser", "hidden": true},
    {"bundleId": "com.example.Notes", "name": "Notes"},
    {"bundleId": "com.example.Browser", "name": "Browser"}
  ]})"));
  // The second process of the browser is in front.
  desktop->update([](Scene& scene) { scene.frontPid = scene.apps[2].pid; });
  Apps apps(desktop->platform());
  const JSON listing = apps.list();
  std::vector<JSON> described;
  for (const JSON& entry : *entries(listing).asArray()) described.push_back(withoutIcon(entry));
  EXPECT_THAT(
      described,
      ElementsAre(
          JSON::object({{"bundleId", "com.example.Browser"}, {"name", "Browser"}, {"active", true}, {"hidden", false}}),
          JSON::object({{"bundleId", "com.example.Notes"}, {"name", "Notes"}, {"active", false}, {"hidden", false}})));
}

struct ActiveCase {
  std::string label;
  std::optional<std::string> front;
  std::vector<std::string> active;
};

void PrintTo(const ActiveCase& c, std::ostream* out) { *out << c.label; }

class AppsListActive : public ::testing::TestWithParam<ActiveCase> {};

TEST_P(AppsListActive, MarksOnlyTheFrontApplication) {
  auto desktop = sampleDesktop();
  desktop->update([&](Scene& scene) {
    scene.frontPid.reset();
    for (const SimApp& app : scene.apps) {
      if (GetParam().front && app.bundleId == GetParam().front) scene.frontPid = app.pid;
    }
  });
  Apps apps(desktop->platform());
  std::vector<std::string> active;
  const JSON listing = apps.list();
  for (const JSON& entry : *entries(listing).asArray()) {
    if (entry.find("active")->asBool() == true) active.push_back(*entry.find("bundleId")->asString());
  }
  EXPECT_EQ(active, GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(Fronts, AppsListActive,
                         ::testing::Values(ActiveCase{"Regular", "com.example.Mail", {"com.example.Mail"}},
                                           ActiveCase{"Accessory", "com.example.Dock", {}},
                                           ActiveCase{"None", std::nullopt, {}}),
                         [](const auto& info) { return info.param.label; });

// --- app_info ---

struct InfoCase {
  std::string query;
  std::optional<JSON> expected;  // without "icon"
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << JSON(c.query).write(); }

JSON description(std::string bundleId, std::string name, bool running) {
  return JSON::object({{"bundleId", std::move(bundleId)}, {"name", std::move(name)}, {"running", running}});
}

class AppsInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(AppsInfo, FindsRunningThenInstalledApplications) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  std::optional<JSON> found = apps.info(GetParam().query);
  ASSERT_EQ(found.has_value(), GetParam().expected.has_value()) << (found ? found->write() : "absent");
  if (found) {
    EXPECT_EQ(withoutIcon(*found), *GetParam().expected) << found->write();
  }
}

const JSON notes = description("com.example.Notes", "Notes", true);
const JSON calculator = description("com.example.Calculator", "Calculator", false);

INSTANTIATE_TEST_SUITE_P(Queries, AppsInfo,
                         ::testing::Values(
                             // Running applications: exact bundle id with any policy, then regular ones by name.
                             InfoCase{"Notes", notes}, InfoCase{"  Notes\t", notes}, InfoCase{"notes", notes},
                             InfoCase{"com.example.Notes", notes},
                             InfoCase{"\u00e9CLAIR", description("com.example.Eclair", "\u00c9clair", true)},
                             InfoCase{"com.example.Dock", description("com.example.Dock", "Dock", true)},
                             InfoCase{"com.example.Nameless",
                                      description("com.example.Nameless", "com.example.Nameless", true)},
                             InfoCase{"Dock", std::nullopt}, InfoCase{"com.example.notes", std::nullopt},
                             // Installed applications: by bundle id, then by file name in the folders, ignoring case.
                             InfoCase{"com.example.Calculator", calculator}, InfoCase{"Calculator", calculator},
                             InfoCase{"calculator.app", calculator}, InfoCase{" CALCULATOR.app ", calculator},
                             InfoCase{"my.tool", description("com.example.MyTool", "My.Tool", false)},
                             InfoCase{"web.app studio.app", description("com.example.Studio", "Web Studio", false)},
                             InfoCase{"tool.app", description("com.example.ToolA", "Tool", false)},
                             // By its file's name while it runs: it says so.
                             InfoCase{"notes.app", notes},
                             // Installed applications by their display name, ignoring case.
                             InfoCase{"web studio", description("com.example.Studio", "Web Studio", false)},
                             // Not found, or a bundle without an id.
                             InfoCase{"Broken", std::nullopt}, InfoCase{"Nothing", std::nullopt},
                             InfoCase{"com.example.Unknown", std::nullopt}));

TEST(AppsInfoIcon, DescribesWithTheIconWhenOneCanBeDrawn) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  EXPECT_THAT(*apps.info("Notes")->find("icon")->asString(), StartsWith("data:image/png;base64,"));
  EXPECT_THAT(*apps.info("Calculator")->find("icon")->asString(), StartsWith("data:image/png;base64,"));
  EXPECT_EQ(apps.info("com.example.Agent")->find("icon"), nullptr);
}

// --- icons ---

std::string iconOf(const JSON& listing, std::string_view bundleId) {
  for (const JSON& entry : *entries(listing).asArray()) {
    if (*entry.find("bundleId")->asString() == bundleId) return *entry.find("icon")->asString();
  }
  return "";
}

TEST(AppsIcon, KeepsTheFirstRenderingOfEachApplication) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  const std::string first = iconOf(apps.list(), "com.example.Notes");
  const std::string installedFirst = *apps.info("Calculator")->find("icon")->asString();

  desktop->update([](Scene& scene) {
    for (SimApp& app : scene.apps) app.icon = Colour{0, 128, 0, 255};
  });
  EXPECT_NE(iconOf(Apps(desktop->platform()).list(), "com.example.Notes"), first) << "the new colour shows";

  EXPECT_EQ(iconOf(apps.list(), "com.example.Notes"), first);
  EXPECT_EQ(*apps.info("notes")->find("icon")->asString(), first);
  EXPECT_EQ(*apps.info("Calculator")->find("icon")->asString(), installedFirst);
}

// Draws every icon as noise at `scale` times the side asked for, as a backend that draws at a
// higher resolution might, and records the sides asked for.
class NoisyIcons : public ForwardingWorkspace {
 public:
  NoisyIcons(Workspace& inner, std::optional<int64_t> scale) : ForwardingWorkspace(inner), scale_(scale) {}

  std::optional<Image> applicationIcon(int32_t, int64_t side) override {
    sides.push_back(side);
    if (!scale_) return std::nullopt;
    const int64_t pixels = side * *scale_;
    Image image{pixels, pixels, std::vector<uint8_t>(static_cast<size_t>(pixels * pixels * 4))};
    uint32_t state = 2463534242u;
    for (uint8_t& byte : image.rgba) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<uint8_t>(state);
    }
    return image;
  }

  std::vector<int64_t> sides;

 private:
  std::optional<int64_t> scale_;
};

struct IconCase {
  std::string label;
  std::optional<int64_t> scale;  // absent: the icon cannot be drawn
  std::vector<int64_t> sides;
  bool rendered;
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.label; }

class AppsIconSizes : public ::testing::TestWithParam<IconCase> {};

TEST_P(AppsIconSizes, TriesSmallerSidesUntilTheDataURLFits) {
  auto desktop = desktopFrom(
      JSON::object({{"apps", JSON::array({JSON::object({{"bundleId", "com.example.Noisy"}, {"name", "Noisy"}})})}}));
  NoisyIcons workspace(*desktop, GetParam().scale);
  Apps apps(platformWith(*desktop, workspace));

  const JSON entry = (*entries(apps.list()).asArray())[0];
  EXPECT_EQ(workspace.sides, GetParam().sides);
  if (GetParam().rendered) {
    const std::string url = *entry.find("icon")->asString();
    EXPECT_THAT(url, StartsWith("data:image/png;base64,"));
    EXPECT_LE(url.size(), 24000u);
  } else {
    EXPECT_EQ(entry.find("icon"), nullptr);
  }

  // A rendering is kept; a failed one is tried again next time.
  workspace.sides.clear();
  const JSON again = (*entries(apps.list()).asArray())[0];
  EXPECT_EQ(workspace.sides, GetParam().rendered ? std::vector<int64_t>{} : GetParam().sides);
  EXPECT_EQ(again, entry);
}

INSTANTIATE_TEST_SUITE_P(Icons, AppsIconSizes,
                         ::testing::Values(IconCase{"FitsAt32", 1, {32}, true},
                                           IconCase{"FitsAt16", 4, {32, 24, 16}, true},
                                           IconCase{"NeverFits", 8, {32, 24, 16}, false},
                                           IconCase{"CannotBeDrawn", std::nullopt, {32}, false}),
                         [](const auto& info) { return info.param.label; });

// --- activate and open ---

TEST(AppsActivate, AnApplicationThatIsNotRunningIsLeftAlone) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  EXPECT_EQ(apps.activate("com.example.Calculator", false), frontAnswer(false, false));
  EXPECT_THAT(desktop->log(), IsEmpty());
}

TEST(AppsActivate, UnhidesThenSetsFrontmostAndFindsItInFrontAtOnce) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  EXPECT_EQ(apps.activate("com.example.Mail", false), frontAnswer(true, true));
  EXPECT_THAT(desktop->log(),
              ElementsAre("unhide com.example.Mail", "set AXFrontmost true on application com.example.Mail: ok"));
}

TEST(AppsActivate, AsksTheWorkspaceOnlyWhenFrontmostCannotBeSet) {
  auto desktop = sampleDesktop();
  desktop->silence("com.example.Mail");
  Apps apps(desktop->platform());
  EXPECT_EQ(apps.activate("com.example.Mail", false), frontAnswer(true, true));
  EXPECT_THAT(logLinesStartingWith(*desktop, "set AXFrontmost"),
              ElementsAre("set AXFrontmost true on application com.example.Mail: failed"));
  EXPECT_THAT(logLinesStartingWith(*desktop, "activate"), ElementsAre("activate com.example.Mail"));
}

// A front application that never changes, as when a system dialog keeps the front.
class StuckFront : public ForwardingWorkspace {
 public:
  using ForwardingWorkspace::ForwardingWorkspace;
  std::optional<RunningApp> frontApplication() override { return std::nullopt; }
};

struct DeadlineCase {
  std::string label;
  bool open;
  std::string bundleId;
  double seconds;
};

void PrintTo(const DeadlineCase& c, std::ostream* out) { *out << c.label; }

class AppsFrontDeadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(AppsFrontDeadline, PollsEvery50msUntilTheDeadline) {
  auto desktop = sampleDesktop();
  StuckFront workspace(*desktop);
  Apps apps(platformWith(*desktop, workspace));
  const double start = desktop->now();
  const JSON answer = GetParam().open ? apps.open(GetParam().bundleId) : apps.activate(GetParam().bundleId, false);
  EXPECT_EQ(answer, frontAnswer(true, false));
  EXPECT_NEAR(desktop->now() - start, GetParam().seconds, 0.051);
  const std::vector<std::string> sleeps = logLinesStartingWith(*desktop, "sleep");
  EXPECT_NEAR(static_cast<double>(sleeps.size()), GetParam().seconds / 0.05, 1);
  EXPECT_TRUE(std::ranges::all_of(sleeps, [](const std::string& line) { return line == "sleep 50ms"; }));
}

INSTANTIATE_TEST_SUITE_P(Deadlines, AppsFrontDeadline,
                         ::testing::Values(DeadlineCase{"ActivateRunning", false, "com.example.Notes", 2},
                                           DeadlineCase{"OpenRunning", true, "com.example.Notes", 2},
                                           DeadlineCase{"OpenInstalled", true, "com.example.Calculator", 5}),
                         [](const auto& info) { return info.param.label; });

TEST(AppsOpen, ARunningApplicationIsActivatedNotLaunched) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  EXPECT_EQ(apps.open("com.example.Mail"), frontAnswer(true, true));
  EXPECT_THAT(logLinesStartingWith(*desktop, "launch"), IsEmpty());
  EXPECT_THAT(logLinesStartingWith(*desktop, "unhide"), ElementsAre("unhide com.example.Mail"));
}

TEST(AppsOpen, AnInstalledApplicationIsLaunchedThenBroughtToTheFront) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  EXPECT_EQ(apps.open("com.example.Calculator"), frontAnswer(true, true));
  EXPECT_THAT(logLinesStartingWith(*desktop, "launch"), ElementsAre("launch /System/Applications/Calculator.app"));
  EXPECT_EQ(apps.info("Calculator")->find("running")->asBool(), true);
}

class AppsOpenUnknown : public ::testing::TestWithParam<std::string> {};

TEST_P(AppsOpenUnknown, FailsAndLaunchesNothing) {
  auto desktop = sampleDesktop();
  Apps apps(desktop->platform());
  try {
    apps.open(GetParam());
    ADD_FAILURE() << "opened " << GetParam();
  } catch (const HelperError& error) {
    EXPECT_EQ(error, HelperError(HelperError::Code::failed, "no app " + GetParam() + " is installed"));
  }
  EXPECT_THAT(logLinesStartingWith(*desktop, "launch"), IsEmpty());
}

// The bundle id is taken as given: neither trimmed nor taken for a name.
INSTANTIATE_TEST_SUITE_P(BundleIds, AppsOpenUnknown,
                         ::testing::Values("com.example.Unknown", " com.example.Calculator", "Calculator",
                                           "com.example.calculator"));

TEST(AppsOpen, AStalledLaunchTimesOutAfter20Seconds) {
  auto desktop = sampleDesktop();
  desktop->setFault(AsyncCall::launch, AsyncFault{.stalls = true, .error = {}});
  Apps apps(desktop->platform());
  const double start = desktop->now();
  try {
    apps.open("com.example.Calculator");
    ADD_FAILURE() << "opened";
  } catch (const HelperError& error) {
    EXPECT_EQ(error, HelperError(HelperError::Code::failed, "timed out"));
  }
  EXPECT_NEAR(desktop->now() - start, 20, 1e-9);
  EXPECT_THAT(logLinesStartingWith(*desktop, "set AXFrontmost"), IsEmpty());
}

TEST(AppsOpen, ALaunchErrorIsPassedOnWithItsOwnDescription) {
  auto desktop = sampleDesktop();
  desktop->setFault(AsyncCall::launch,
                    AsyncFault{.error = "The application \u201cCalculator\u201d can\u2019t be opened."});
  Apps apps(desktop->platform());
  try {
    apps.open("com.example.Calculator");
    ADD_FAILURE() << "opened";
  } catch (const HelperError& error) {
    ADD_FAILURE() << "a HelperError: " << error.message;
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "The application \u201cCalculator\u201d can\u2019t be opened.");
  }
  EXPECT_THAT(logLinesStartingWith(*desktop, "set AXFrontmost"), IsEmpty());
}

// --- threads ---

// Marks the work it runs as running on the main thread.
class MarkingMainThread : public MainThread {
 public:
  void runSync(const std::function<void()>& work) override {
    const bool outer = onMain;
    onMain = true;
    work();
    onMain = outer;
  }
  bool onMain = false;
};

// Counts reads of the running and front applications made off the main thread.
class MainThreadReads : public ForwardingWorkspace {
 public:
  MainThreadReads(Workspace& inner, const MarkingMainThread& mainThread)
      : ForwardingWorkspace(inner), mainThread_(mainThread) {}
  std::vector<RunningApp> runningApplications() override {
    count();
    return ForwardingWorkspace::runningApplications();
  }
  std::optional<RunningApp> frontApplication() override {
    count();
    return ForwardingWorkspace::frontApplication();
  }
  int onMain = 0;
  int elsewhere = 0;

 private:
  void count() { ++(mainThread_.onMain ? onMain : elsewhere); }
  const MarkingMainThread& mainThread_;
};

TEST(AppsThreads, ReadsRunningApplicationsOnlyOnTheMainThread) {
  auto desktop = sampleDesktop();
  MarkingMainThread mainThread;
  MainThreadReads workspace(*desktop, mainThread);
  Platform platform = platformWith(*desktop, workspace);
  Apps apps({platform.accessibility, platform.input, platform.windowServer, platform.screenCapture, workspace,
             platform.clock, mainThread});

  apps.list();
  apps.info("notes");
  apps.info("Calculator");
  apps.activate("com.example.Mail", false);
  apps.open("com.example.Calculator");
  EXPECT_GT(workspace.onMain, 0);
  EXPECT_EQ(workspace.elsewhere, 0);
}

}  // namespace
}  // namespace quorl
