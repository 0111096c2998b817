#include <gtest/gtest.h>

#include <array>
#include <set>

#include "sim_fixture.h"

namespace quorl {
namespace {

using Pixel = std::array<uint8_t, 4>;

constexpr Pixel black{0, 0, 0, 255};
constexpr Pixel white{255, 255, 255, 255};
constexpr Pixel mailBlue{0xe3, 0xf2, 0xfd, 255};

class SimCaptureTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimDesktop> sim = formDesktop();

  Outcome<Image> shoot(uint32_t display, std::vector<std::string> apps, PixelSize size) {
    std::optional<Outcome<Image>> outcome;
    sim->screenshot(display, apps, size, [&](Outcome<Image> o) { outcome = std::move(o); });
    EXPECT_TRUE(outcome.has_value());
    return outcome ? *outcome : PlatformError{"no answer"};
  }
  static Pixel pixel(const Image& image, int64_t x, int64_t y) {
    const uint8_t* p = &image.rgba[static_cast<size_t>((y * image.width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(SimCaptureTest, ShareableContentListsDisplaysAndRunningApplications) {
  std::optional<Outcome<ShareableContent>> outcome;
  sim->shareableContent([&](Outcome<ShareableContent> o) { outcome = std::move(o); });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<ShareableContent>(*outcome),
            (ShareableContent{{1, 2}, {"com.example.Notes", "com.example.Mail", "com.example.Dock"}}));
}

TEST_F(SimCaptureTest, OnlyTheFilteredApplicationsArePainted) {
  Image notes = std::get<Image>(shoot(1, {"com.example.Notes"}, {1440, 900}));
  EXPECT_EQ(notes.width, 1440);
  EXPECT_EQ(notes.rgba.size(), 1440u * 900 * 4);
  EXPECT_EQ(pixel(notes, 150, 100), white);
  EXPECT_EQ(pixel(notes, 1200, 400), black);  // Mail's window is left out
  EXPECT_EQ(pixel(notes, 500, 860), black);   // and so is the Dock

  // Mail alone shows even where the Notes window covers it on screen.
  Image mail = std::get<Image>(shoot(1, {"com.example.Mail"}, {1440, 900}));
  EXPECT_EQ(pixel(mail, 800, 300), mailBlue);
  EXPECT_EQ(pixel(mail, 150, 100), black);

  // Both: Notes lies in front.
  Image both = std::get<Image>(shoot(1, {"com.example.Mail", "com.example.Notes"}, {1440, 900}));
  EXPECT_EQ(pixel(both, 800, 300), white);
}

TEST_F(SimCaptureTest, TheImageIsScaledToTheAskedSizeAndShowsOneDisplay) {
  Image half = std::get<Image>(shoot(1, {"com.example.Notes"}, {720, 450}));
  EXPECT_EQ(pixel(half, 50, 30), white);   // the window's top left corner at (100, 60) points
  EXPECT_EQ(pixel(half, 49, 30), black);
  EXPECT_EQ(pixel(half, 449, 379), white);  // its bottom right at (900, 760)
  EXPECT_EQ(pixel(half, 450, 380), black);
  // The inbox reaches 160 points into the second display.
  Image second = std::get<Image>(shoot(2, {"com.example.Mail"}, {1920, 1080}));
  EXPECT_EQ(pixel(second, 159, 300), mailBlue);
  EXPECT_EQ(pixel(second, 160, 300), black);
}

TEST_F(SimCaptureTest, TranslucentAndNoisyWindows) {
  sim->update([](Scene& scene) {
    scene.windows[1]->alpha = 0.5;
    scene.windows[2]->fill.noise = true;
  });
  Image image = std::get<Image>(shoot(1, {"com.example.Notes", "com.example.Mail"}, {1440, 900}));
  EXPECT_EQ(pixel(image, 150, 100), (Pixel{128, 128, 128, 255}));
  std::set<Pixel> colours;
  for (int x = 1000; x < 1100; ++x) colours.insert(pixel(image, x, 400));
  EXPECT_GT(colours.size(), 90u);
  EXPECT_EQ(std::get<Image>(shoot(1, {"com.example.Mail"}, {1440, 900})),
            std::get<Image>(shoot(1, {"com.example.Mail"}, {1440, 900})));
}

TEST_F(SimCaptureTest, BadRequestsAnswerErrors) {
  EXPECT_TRUE(std::holds_alternative<PlatformError>(shoot(9, {"com.example.Notes"}, {100, 100})));
  EXPECT_TRUE(std::holds_alternative<PlatformError>(shoot(1, {"com.example.Notes"}, {0, 100})));
  sim->update([](Scene& scene) { scene.displays[1].capturable = false; });
  EXPECT_TRUE(std::holds_alternative<PlatformError>(shoot(2, {"com.example.Mail"}, {100, 100})));
}

TEST_F(SimCaptureTest, FaultsStallOrFail) {
  sim->setFault(AsyncCall::screenshot, AsyncFault{false, "The user declined TCCs for application, window, display capture"});
  EXPECT_EQ(shoot(1, {"com.example.Notes"}, {100, 100}),
            (Outcome<Image>{PlatformError{"The user declined TCCs for application, window, display capture"}}));

  bool called = false;
  sim->setFault(AsyncCall::screenshot, AsyncFault{true, ""});
  sim->screenshot(1, {"com.example.Notes"}, {100, 100}, [&](Outcome<Image>) { called = true; });
  sim->setFault(AsyncCall::shareableContent, AsyncFault{true, ""});
  sim->shareableContent([&](Outcome<ShareableContent>) { called = true; });
  EXPECT_FALSE(called);

  sim->setFault(AsyncCall::screenshot, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<Image>(shoot(1, {"com.example.Notes"}, {100, 100})));
  EXPECT_EQ(sim->log().back(), "screenshot display 1 100x100 of com.example.Notes");
}

}  // namespace
}  // namespace quorl
