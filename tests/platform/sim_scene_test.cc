#include <gtest/gtest.h>

#include "platform/sim/scene.h"
#include "sim_fixture.h"

namespace quorl {
namespace {

TEST(SceneTest, LoadsTheFormExample) {
  Scene scene = Scene::load(scenePath("form.json"));
  ASSERT_EQ(scene.displays.size(), 2u);
  EXPECT_EQ(scene.displays[0].scale, 2);
  EXPECT_EQ(scene.apps.size(), 4u);
  EXPECT_EQ(scene.frontPid, 501);
  SimNode* password = findNode(scene, "password");
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->subrole, "AXSecureTextField");
  EXPECT_TRUE(password->focusable);
  // Frames are relative to the window.
  EXPECT_EQ(globalFrame(*findNode(scene, "save")), (Rect{780, 700, 100, 32}));
}

TEST(SceneTest, DefaultsFillWhatTheSceneLeavesOut) {
  Scene scene = Scene::parse(JSON::parse(R"({
    "displays": [{"id": 7, "frame": [0, 0, 800, 600]}],
    "apps": [{"bundleId": "a.b"}],
    "windows": [{"app": "a.b", "bounds": [0, 0, 100, 100]}]
  })"));
  EXPECT_EQ(scene.displays[0].scale, 1);
  EXPECT_EQ(scene.apps[0].pid, 1000);
  EXPECT_EQ(scene.frontPid, 1000);  // the owner of the front-most normal window
  EXPECT_EQ(scene.pointer, (Point{400, 300}));
  EXPECT_TRUE(scene.accessibility);
  EXPECT_FALSE(scene.locked.has_value());
  EXPECT_EQ(scene.windows[0]->root->role, "AXWindow");
  EXPECT_FALSE(scene.windows[0]->root->title.has_value());
  EXPECT_EQ(scene.applicationFolders.front(), "/Applications");
}

TEST(SceneTest, FaultsNameTheirPlace) {
  struct Case {
    const char* scene;
    const char* message;
  };
  const Case cases[] = {
      {R"({"dispalys": []})", "scene.dispalys: unknown member"},
      {R"({"displays": [{"id": 1, "frame": [0, 0, 10]}]})", "scene.displays[0].frame: expected 4 numbers"},
      {R"({"apps": [{"bundleId": "a", "icon": "red"}]})", "scene.apps[0].icon: expected a colour"},
      {R"({"apps": [{"bundleId": "a", "running": false}]})", "scene.apps[0]: an application that is not running needs a path"},
      {R"({"windows": [{"app": "x", "bounds": [0, 0, 1, 1]}]})", "scene.windows[0].app: no application x in apps"},
      {R"({"apps": [{"bundleId": "a"}], "windows": [{"app": "a", "bounds": [0, 0, 1, 1],
          "children": [{"title": "no role"}]}]})",
       "scene.windows[0].children[0]: needs a role"},
      {R"({"apps": [{"bundleId": "a"}], "windows": [{"app": "a", "bounds": [0, 0, 1, 1],
          "children": [{"role": "AXTextField", "focused": true}, {"role": "AXTextField", "focused": true}]}]})",
       "scene.windows[0].children[1]: a second focused element in one application"},
      {R"({"front": "a"})", "scene.front: no running application a"},
  };
  for (const Case& c : cases) {
    try {
      Scene::parse(JSON::parse(c.scene));
      ADD_FAILURE() << "accepted " << c.scene;
    } catch (const SceneError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(SceneTest, AFileThatIsNotJSONOrMissingIsASceneError) {
  EXPECT_THROW(Scene::load(scenePath("no-such-scene.json")), SceneError);
  EXPECT_THROW(Scene::parse(JSON::parse("[]")), SceneError);
}

}  // namespace
}  // namespace quorl
