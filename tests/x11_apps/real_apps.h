#pragma once

// The applications people use, nobody here wrote (Firefox ESR, Chromium, LibreOffice Writer and
// Calc, Mousepad, xterm) or written on their toolkits (Qt 5, Qt 6, GTK 4, libadwaita), as targets
// of the binary on the private desktop session. Each is started once per test program, on first
// use, and reused by every test after: a browser or LibreOffice takes many seconds to start on a
// loaded machine.
// Tests therefore find an application as earlier tests left it (a status text changed, a field
// typed into) and check what changed by their own action.
//
// Everything runs in a private home folder made for the test program: the browsers' and
// LibreOffice's profiles (no first-run pages or dialogs, no network: every proxy points at a
// closed local port), and the page and document they show, copied there so that no application
// writes into the checkout. What the applications hold is read back through pyatspi
// (tests/fixtures/x11/atspi_truth.py), not through our own code.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fixtures/launched_app.h"
#include "../fixtures/programs.h"
#include "../x11_e2e/desktop.h"

namespace quorl {

enum class RealApp { firefox, chromium, writer, calc, qt, qt6, gtk4, adwaita, mousepad, xterm };

struct RealAppSetup {
  RealApp app;
  // The name of the case in test names.
  const char* label;
  // The bundle id the binary gives the application.
  const char* bundleId;
  // A text its read shows once its window has filled in.
  const char* readyText;
};

inline const std::vector<RealAppSetup>& realApps() {
  static const std::vector<RealAppSetup> setups{
      {RealApp::firefox, "Firefox", "firefox-esr", "Press me"},
      {RealApp::chromium, "Chromium", "chromium", "Press me"},
      {RealApp::writer, "Writer", "libreoffice-writer", "test_document.fodt"},
      {RealApp::calc, "Calc", "libreoffice-calc", "A1 Fruit"},
      {RealApp::qt, "Qt", "quorl-qt", "Press me"},
      {RealApp::qt6, "Qt6", "quorl-qt6", "Press me"},
      {RealApp::gtk4, "Gtk4", "org.quorl.Gtk4", "Press me"},
      {RealApp::adwaita, "Adwaita", "org.quorl.Adwaita", "button \"=\""},
      {RealApp::mousepad, "Mousepad", "org.xfce.mousepad", "Untitled"},
      {RealApp::xterm, "XTerm", "debian-xterm", ""},
  };
  return setups;
}

inline const RealAppSetup& setupOf(RealApp app) {
  for (const RealAppSetup& setup : realApps()) {
    if (setup.app == app) return setup;
  }
  throw std::logic_error("no such application");
}

inline std::string fixturePath(const std::string& name) { return QUORL_SOURCE_DIR "/tests/fixtures/x11/" + name; }

class RealApps {
 public:
  // The one set of this test program.
  static RealApps& shared() {
    static RealApps apps;
    return apps;
  }

  // The application with its window on screen, started now when it is not running yet.
  const LaunchedApp& start(RealApp app) {
    std::unique_ptr<LaunchedApp>& slot = running_[app];
    if (!slot) slot = std::make_unique<LaunchedApp>(command(app), 90);
    return *slot;
  }

  const std::filesystem::path& home() const { return home_; }

 private:
  RealApps() : home_(std::filesystem::temp_directory_path() / ("quorl-apps-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_ / "applications");
    // The binary and every application started after this see the private folders.
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    std::filesystem::copy_file(fixturePath("apps/test_page.html"), home_ / "test_page.html");
    std::filesystem::copy_file(fixturePath("apps/test_document.fodt"), home_ / "test_document.fodt");
    std::filesystem::copy_file(fixturePath("apps/test_sheet.fods"), home_ / "test_sheet.fods");
    writeFirefoxProfile();
    // Writer and Calc each in a profile of its own: in a shared one the second would hand its
    // document to the first one's process.
    writeLibreOfficeProfile("libreoffice");
    writeLibreOfficeProfile("libreoffice-calc");
  }
  ~RealApps() {
    running_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  std::vector<std::string> command(RealApp app) const {
    const std::string page = "file://" + (home_ / "test_page.html").string();
    switch (app) {
      case RealApp::firefox:
        // GNOME_ACCESSIBILITY=1: Gecko builds its accessibility tree from the start rather than
        // when it notices a screen reader.
        return {"env", "GNOME_ACCESSIBILITY=1", "firefox-esr", "--no-remote", "--new-instance", "--profile",
                (home_ / "firefox").string(), page};
      case RealApp::chromium:
        // Root needs --no-sandbox; --test-type keeps the bar that warns of it away.
        return {"chromium", "--no-sandbox", "--test-type", "--user-data-dir=" + (home_ / "chromium").string(),
                "--no-first-run", "--no-default-browser-check", "--force-renderer-accessibility", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--password-store=basic", "--proxy-server=127.0.0.1:9", "--window-size=1000,720", page};
      case RealApp::writer:
        // Through its launcher, which restarts soffice.bin once for a new profile.
        return {"/usr/lib/libreoffice/program/soffice", "--writer", "--norestore", "--nologo",
                "-env:UserInstallation=file://" + (home_ / "libreoffice").string(),
                (home_ / "test_document.fodt").string()};
      case RealApp::calc:
        return {"/usr/lib/libreoffice/program/soffice", "--calc", "--norestore", "--nologo",
                "-env:UserInstallation=file://" + (home_ / "libreoffice-calc").string(),
                (home_ / "test_sheet.fods").string()};
      case RealApp::qt:
        return {"env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb", "/usr/bin/python3",
                fixturePath("apps/qt_app.py")};
      case RealApp::qt6:
        return {"env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb", "/usr/bin/python3",
                fixturePath("apps/qt_app.py"), "--qt6", "--name", "quorl-qt6"};
      case RealApp::gtk4:
        return {"/usr/bin/python3", fixturePath("apps/gtk4_app.py")};
      case RealApp::adwaita:
        return {"/usr/bin/python3", fixturePath("apps/adwaita_app.py")};
      case RealApp::mousepad:
        return {"mousepad"};
      case RealApp::xterm:
        return {"xterm", "-T", "Quorl XTerm"};
    }
    throw std::logic_error("no such application");
  }

  void writeFirefoxProfile() const {
    std::filesystem::create_directories(home_ / "firefox");
    std::ofstream prefs(home_ / "firefox" / "user.js");
    for (const char* pref : {
             R"("browser.shell.checkDefaultBrowser", false)", R"("browser.aboutwelcome.enabled", false)",
             R"("browser.startup.homepage_override.mstone", "ignore")", R"("startup.homepage_welcome_url", "")",
             R"("browser.sessionstore.resume_from_crash", false)", R"("browser.tabs.warnOnClose", false)",
             R"("datareporting.policy.dataSubmissionEnabled", false)",
             R"("datareporting.healthreport.uploadEnabled", false)",
             R"("toolkit.telemetry.reportingpolicy.firstRun", false)", R"("app.update.auto", false)",
             R"("extensions.update.enabled", false)", R"("browser.safebrowsing.malware.enabled", false)",
             R"("browser.safebrowsing.phishing.enabled", false)", R"("network.captive-portal-service.enabled", false)",
             R"("network.connectivity-service.enabled", false)", R"("signon.rememberSignons", false)",
             R"("network.proxy.type", 1)", R"("network.proxy.http", "127.0.0.1")", R"("network.proxy.http_port", 9)",
             R"("network.proxy.ssl", "127.0.0.1")", R"("network.proxy.ssl_port", 9)",
             R"("network.proxy.no_proxies_on", "")", R"("network.proxy.allow_hijacking_localhost", true)"}) {
      prefs << "user_pref(" << pref << ");\n";
    }
  }

  void writeLibreOfficeProfile(const std::string& folder) const {
    std::filesystem::create_directories(home_ / folder / "user");
    // No tip of the day, no what's-new bar, no recovery of earlier sessions.
    std::ofstream(home_ / folder / "user" / "registrymodifications.xcu")
        << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.0</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";
  }

  std::filesystem::path home_;
  std::map<RealApp, std::unique_ptr<LaunchedApp>> running_;
};

// The application in front, as a user would have it before acting on it.
inline void bringToFront(Desktop& desktop, const RealAppSetup& setup) {
  desktop.result("activate", JSON::object({{"bundleId", setup.bundleId}}));
}

// An application's window moved for the length of a test (xdotool places the window manager's
// frame) and put back where it was after.
class MovedWindow {
 public:
  MovedWindow(const LaunchedApp& app, int x, int y) : app_(app), x_(x), y_(y) {
    if (runProgram({"xdotool", "windowmove", id(), std::to_string(x), std::to_string(y)}) != 0) {
      throw std::runtime_error("xdotool could not move the window");
    }
  }
  ~MovedWindow() {
    // The client's offset from the frame gives where the frame stood before.
    std::unique_ptr<XConnection> connection = XConnection::open();
    for (const XWindow& window : listWindows(*connection)) {
      if (window.id != app_.window().id) continue;
      const Rect& original = app_.window().bounds;
      runProgram({"xdotool", "windowmove", id(), std::to_string(static_cast<int>(original.x - (window.bounds.x - x_))),
                  std::to_string(static_cast<int>(original.y - (window.bounds.y - y_)))});
    }
  }
  MovedWindow(const MovedWindow&) = delete;
  MovedWindow& operator=(const MovedWindow&) = delete;

 private:
  std::string id() const { return std::to_string(app_.window().id); }

  const LaunchedApp& app_;
  const int x_;
  const int y_;
};

// What pyatspi says of an application (see tests/fixtures/x11/atspi_truth.py): its one output
// line without the newline.
inline std::string atspiTruth(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/python3", fixturePath("atspi_truth.py")});
  std::optional<std::string> output = programOutput(std::move(arguments));
  if (!output) throw std::runtime_error("pyatspi could not read the application");
  while (!output->empty() && output->back() == '\n') output->pop_back();
  return *output;
}

// The number of characters pyatspi reads in the application's first element of this role and name.
inline std::string characterCount(const LaunchedApp& app, const std::string& role, const std::string& name) {
  return atspiTruth({"chars", std::to_string(*app.window().pid), role, name});
}

// The text pyatspi reads in the application's first element of this role and name.
inline std::string textOf(const LaunchedApp& app, const std::string& role, const std::string& name) {
  const JSON text = JSON::parse(atspiTruth({"text", std::to_string(*app.window().pid), role, name}));
  return text.isString() ? *text.asString() : "";
}

// A cell of the application's first table, as pyatspi reads it through the table:
// {"name": ..., "text": ..., "focused": ...}.
inline JSON tableCell(const LaunchedApp& app, int row, int column) {
  return JSON::parse(atspiTruth({"cell", std::to_string(*app.window().pid), std::to_string(row), std::to_string(column)}));
}

// The element with the focus in the application's active window, as pyatspi finds it:
// {"role": ..., "name": ...}, or {} when none has it.
inline JSON focusedElement(const LaunchedApp& app) {
  return JSON::parse(atspiTruth({"focused", std::to_string(*app.window().pid)}));
}

}  // namespace quorl
