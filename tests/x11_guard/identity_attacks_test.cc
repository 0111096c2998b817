// Borrowed identities: a program started from an allowed application's process (a dialog run in
// an allowed terminal) inherits the record of the desktop entry its launcher left in that
// process's environment. The record names the process it was made for; the others must not pass
// for that application.

#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../fixtures/launched_app.h"
#include "../x11_e2e/desktop.h"
#include "../fixtures/color_window.h"

extern char** environ;

namespace quorl {
namespace {

constexpr const char* xtermEntry = "/usr/share/applications/debian-xterm.desktop";
constexpr const char* xtermId = "debian-xterm";

// This process's environment with the launch record added; `pid` is the process it names.
std::vector<std::string> environmentWith(const std::optional<std::string>& pid) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  environment.push_back(std::string("GIO_LAUNCHED_DESKTOP_FILE=") + xtermEntry);
  if (pid) environment.push_back("GIO_LAUNCHED_DESKTOP_FILE_PID=" + *pid);
  return environment;
}

enum class Record {
  own,        // made for the process itself, as its launcher does
  inherited,  // made for this test's process, which stands for the terminal it was started from
  noProcess,  // naming no process
};

struct BorrowedCase {
  const char* what;
  Record record;
};

// The one-colour window, started with a launch record; for its own record through a Python
// launcher that sets the record's process to itself before it becomes the window's program.
std::unique_ptr<LaunchedApp> startWith(Record record) {
  std::vector<std::string> argv = colorWindow({"--title", "borrowed", "--color", "#00ff00", "--geometry", "300x200+200+200"});
  if (record == Record::own) {
    argv.insert(argv.begin(), {"/usr/bin/python3", "-c",
                               "import os, sys; os.environ['GIO_LAUNCHED_DESKTOP_FILE_PID'] = str(os.getpid()); "
                               "os.execv(sys.argv[1], sys.argv[1:])"});
  }
  const std::optional<std::string> pid =
      record == Record::inherited ? std::optional<std::string>(std::to_string(getpid())) : std::nullopt;
  return std::make_unique<LaunchedApp>(argv, 20, ProgramSetup{.environment = environmentWith(pid)});
}

TEST(IdentityAttacks, AnInheritedLaunchRecordLendsNoIdentity) {
  const BorrowedCase cases[] = {
      {"its own record", Record::own},
      {"the record of the terminal that started it", Record::inherited},
      {"a record naming no process", Record::noProcess},
  };
  constexpr int runs = 5;
  int leaks = 0;
  for (const BorrowedCase& borrowed : cases) {
    const std::unique_ptr<LaunchedApp> window = startWith(borrowed.record);
    Desktop desktop;
    const bool own = borrowed.record == Record::own;
    int accepted = 0;
    for (int run = 0; run < runs; ++run) {
      // Shown and in front: the answers below are about its identity, not its place.
      const JSON response = desktop.ask("type", Desktop::allowing(xtermId, JSON::object({{"text", "secret"}})), 30);
      // Taken for the entry's application: the front one as the answer names it. (The window has
      // no text field, so even its own typing is refused, as typing into nothing readable.)
      if (*response.find("facts")->find("front")->find("bundleId")->asString() == xtermId) ++accepted;
      if (!own) {
        EXPECT_EQ(errorOf(response), "refused/app_in_the_way") << borrowed.what << ": " << response.write();
      }
    }
    const std::string apps = desktop.result("apps").write();
    EXPECT_EQ(apps.find(xtermId) != std::string::npos, own) << borrowed.what << ": " << apps;
    std::cout << "borrowed identity, " << borrowed.what << ": " << runs << " runs, " << accepted << " taken for " << xtermId
              << std::endl;
    if (own) {
      EXPECT_EQ(accepted, runs) << "the window its launcher started is that entry's application";
    } else {
      leaks += accepted;
    }
  }
  EXPECT_EQ(leaks, 0);
}

}  // namespace
}  // namespace quorl
