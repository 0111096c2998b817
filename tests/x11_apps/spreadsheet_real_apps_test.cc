// LibreOffice Calc on a sheet of our own: its sheet counts 2^31 - 1 cells, of which a read shows
// those on screen, named by address and content, and the formula bar, without setting the
// application to work on the rest; a click by ref lands on its cell and typing arrives in it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "real_apps.h"

namespace quorl {
namespace {

struct Usage {
  double cpuSeconds;
  double residentMb;
};

// The processor time and resident memory of a process, from /proc.
Usage usageOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15,
  // rss 24.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> field{"", "", ""};
  for (std::string value; fields >> value;) field.push_back(value);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double pageMb = static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
  return Usage{(std::stod(field.at(14)) + std::stod(field.at(15))) / ticks, std::stod(field.at(24)) * pageMb};
}

// Waits, at most a minute, until the process has used under a tenth of a core and grown by under
// 5 MB over three seconds; answers the last three seconds' figures.
std::pair<Usage, Usage> settled(pid_t pid) {
  using namespace std::chrono_literals;
  Usage before = usageOf(pid);
  for (int attempt = 0;; ++attempt) {
    std::this_thread::sleep_for(3s);
    const Usage after = usageOf(pid);
    const bool idle = after.cpuSeconds - before.cpuSeconds < 0.3 && after.residentMb - before.residentMb < 5;
    if (idle || attempt == 20) return {before, after};
    before = after;
  }
}

class Spreadsheet : public ::testing::Test {
 protected:
  const RealAppSetup& setup = setupOf(RealApp::calc);
  const LaunchedApp& app = RealApps::shared().start(RealApp::calc);
  Desktop desktop;

  std::string read() {
    bringToFront(desktop, setup);
    return desktop.outlineWith(setup.bundleId, setup.readyText, 120);
  }
};

TEST_F(Spreadsheet, ReadShowsTheCellsOnScreenAndLeavesTheApplicationIdle) {
  const std::string outline = read();
  for (const char* line : {"cell \"A1 Fruit\" [ref=", "cell \"B2 12\" [ref=", "cell \"A3 Banana\" [ref=",
                           "cell \"F6\" [ref="}) {
    EXPECT_NE(outline.find(line), std::string::npos) << line << " in\n" << outline;
  }
  // Only a screenful of the sheet's columns.
  EXPECT_EQ(outline.find("cell \"AZ1\""), std::string::npos) << outline;
  // The formula bar: the Name Box says where the cursor is, the input line what the cell holds.
  EXPECT_TRUE(std::regex_search(outline, std::regex(R"(\n  - text field \[ref=\d+\]: "A1"\n(  - [^\n]*\n)*  - text "Fruit"\n)")))
      << outline;

  const pid_t pid = *app.window().pid;
  settled(pid);
  desktop.result("read", Desktop::allowing(setup.bundleId));
  const auto [before, after] = settled(pid);
  EXPECT_LT(after.cpuSeconds - before.cpuSeconds, 0.3) << "soffice.bin kept working after a read";
  EXPECT_LT(after.residentMb - before.residentMb, 5) << "soffice.bin kept growing after a read, now at "
                                                      << after.residentMb << " MB";
}

TEST_F(Spreadsheet, AClickByRefSelectsTheCellAndTypingFillsIt) {
  const int64_t cell = refOf(read(), R"(.*- cell "A5" \[ref=\d+\].*)");
  const JSON clicked = desktop.result("click", Desktop::allowing(setup.bundleId, JSON::object({{"ref", cell}})));
  EXPECT_NE(clicked.write().find("A5"), std::string::npos) << clicked.write();
  EXPECT_EQ(tableCell(app, 4, 0).write(), R"({"focused":true,"name":"A5","text":""})");

  desktop.result("type", Desktop::allowing(setup.bundleId, JSON::object({{"text", "Kiwi"}})));
  desktop.result("key", Desktop::allowing(setup.bundleId, JSON::object({{"key", "return"}})));
  EXPECT_EQ(*tableCell(app, 4, 0).find("text")->asString(), "Kiwi");
}

}  // namespace
}  // namespace quorl
