// quorl-computer: reads JSON request lines on standard input and writes one JSON response line per
// request on standard output; as `quorl-computer mcp` it speaks the Model Context Protocol instead.
// The reader thread reads and queues, the request queue runs the commands, and the main thread
// serves the work that must run on it, for ever; the process ends with status 0 as soon as
// standard input ends, once it has let go of every key and button it held down.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/system_handler.h"
#include "mcp/desktop_environment.h"
#include "mcp/launch_options.h"
#include "mcp/mcp_server.h"
#include "platform/main_loop.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/line_loop.h"
#ifdef QUORL_X11
#include "platform/x11/x11_desktop.h"
#endif

namespace {

constexpr const char* usage =
    "usage: quorl-computer [--simulate SCENE.json]\n"
    "       quorl-computer apps [--simulate SCENE.json]\n"
    "       quorl-computer --help | --version\n"
    "       quorl-computer mcp [--allow BUNDLE_ID]... [--full-control BUNDLE_ID]... [--safe-only]\n"
    "                          [--display NAME] [--xauthority FILE] [--simulate SCENE.json]\n"
    "  Speaks JSON lines on standard input and output, serving the X11 desktop of $DISPLAY.\n"
    "  --simulate SCENE.json  serve the simulated desktop the scene file describes instead\n"
    "  mcp                    serve the Model Context Protocol instead; a wrong option shows its usage\n"
    "  apps                   list the running applications with the bundle ids that --allow takes\n";

// Writes all of `bytes` to standard output. Once the host has closed its end, every later line is
// dropped: the requests still run, and the process ends with standard input as usual.
void writeAll(std::string_view bytes) {
  static bool closed = false;
  while (!closed && !bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      closed = true;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// --help and --version, asked for on their own, are answered on standard output.
void answerHelpOrVersion(int argc, char** argv) {
  const std::string_view first = argc >= 2 ? argv[1] : "";
  const std::string_view last = argv[argc - 1];
  if (argc == 2 && first == "--version") {
    std::fputs("quorl-computer " QUORL_VERSION "\n", stdout);
    std::exit(0);
  }
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(usage, stdout);
    std::exit(0);
  }
  if (argc == 3 && first == "mcp" && (last == "--help" || last == "-h")) {
    std::fputs(quorl::mcpUsage, stdout);
    std::exit(0);
  }
}

// Whether the command is `quorl-computer apps`, which lists the applications and ends.
bool listingApps(int argc, char** argv) { return argc >= 2 && std::string_view(argv[1]) == "apps"; }

std::optional<std::string> scenePathFrom(int argc, char** argv) {
  const int first = listingApps(argc, argv) ? 2 : 1;
  if (argc == first + 2 && std::string_view(argv[first]) == "--simulate") return std::string(argv[first + 1]);
  if (argc == first) return std::nullopt;
  std::fputs(usage, stderr);
  std::exit(2);
}

// The input of the backend, once there is one: whatever ends the process first lets go of every
// key and button it holds down.
std::atomic<quorl::Input*> inputInUse{nullptr};

[[noreturn]] void exitReleasingInput(int status) {
  if (quorl::Input* input = inputInUse.load()) input->releaseAll();
  std::_Exit(status);
}

// Waits for SIGTERM or SIGINT, blocked in every thread (they inherit the mask from here), and
// ends the process with the status the signal gives.
void releaseInputOnSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    exitReleasingInput(128 + signal);
  }).detach();
}

// The options of the MCP face when the first argument is "mcp"; absent for the JSON-lines face.
std::optional<quorl::McpOptions> mcpOptionsFrom(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "mcp") return std::nullopt;
  std::optional<quorl::McpOptions> options = quorl::parseMcpOptions(std::vector<std::string>(argv + 2, argv + argc));
  if (!options) {
    std::fputs(quorl::mcpUsage, stderr);
    std::exit(2);
  }
  if (!options->scenePath) {
    if (options->display) ::setenv("DISPLAY", options->display->c_str(), 1);
    if (options->xauthority) ::setenv("XAUTHORITY", options->xauthority->c_str(), 1);
    options->environment = quorl::adoptDesktopEnvironment();
    for (const std::string& line : options->environment) std::fprintf(stderr, "quorl-computer mcp: %s\n", line.c_str());
  }
  return options;
}

// The desktop the process serves, and the main loop that serves the work that must run on the
// main thread. Process-wide, never released: the process ends by _exit while other threads run.
struct Backend {
  quorl::Platform* platform;
  quorl::MainLoop* mainLoop;
};

// The simulated desktop of the scene file when one is named, else the real desktop of $DISPLAY;
// exits with status 2 when the scene cannot be loaded or this build has no real desktop.
Backend openBackend(const std::optional<std::string>& scenePath) {
  using namespace quorl;
  if (scenePath) {
    std::optional<Scene> scene;
    try {
      scene = Scene::load(*scenePath);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorl-computer: cannot load the scene %s: %s\n", scenePath->c_str(), error.what());
      std::exit(2);
    }
    auto* desktop = new SimDesktop(std::move(*scene), ClockMode::real);
    auto* mainLoop = new MainLoop();
    return {new Platform{*desktop, *desktop, *desktop, *desktop, *desktop, *desktop, *mainLoop}, mainLoop};
  }
#ifdef QUORL_X11
  auto* desktop = new X11Desktop();
  return {new Platform(desktop->platform()), &desktop->mainLoop()};
#else
  std::fputs("quorl-computer: this build has no X11 desktop (it was configured with QUORL_X11=OFF); "
             "serve a simulated one with --simulate SCENE.json\n", stderr);
  std::exit(2);
#endif
}

// Prints one line per running application, "bundle id<TAB>name", and ends the process: status 0,
// or 1 with the reason on standard error.
void listApps(quorl::RequestHandler& handler) {
  std::thread([&handler] {
    quorl::Cancellation cancel;
    try {
      const std::optional<quorl::JSON> facts = handler.facts();
      const quorl::JSON* displays = facts ? facts->find("displays") : nullptr;
      if (!displays || !displays->asArray() || displays->asArray()->empty()) {
        throw std::runtime_error("the display cannot be reached (is $DISPLAY set, and $XAUTHORITY where it needs one?)");
      }
      const quorl::JSON list = handler.handle(quorl::Request{1, "apps", {}}, cancel);
      for (const quorl::JSON& app : *list.find("apps")->asArray()) {
        const quorl::JSON* id = app.find("bundleId");
        const quorl::JSON* name = app.find("name");
        std::printf("%s\t%s\n", id && id->isString() ? id->asString()->c_str() : "",
                    name && name->isString() ? name->asString()->c_str() : "");
      }
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorl-computer: cannot list the applications: %s\n", error.what());
      std::fflush(stdout);
      exitReleasingInput(1);
    }
    std::fflush(stdout);
    exitReleasingInput(0);
  }).detach();
}

// Starts the reader thread of the face the arguments chose; it ends the process with status 0 at
// the end of standard input.
void startFace(quorl::RequestHandler& handler, const quorl::LineLoop::Write& write,
               const std::optional<quorl::McpOptions>& mcp) {
  if (mcp) {
    auto* server = new quorl::McpServer(handler, write, *mcp);
    std::thread([server] { server->run(STDIN_FILENO, [] { exitReleasingInput(0); }); }).detach();
    return;
  }
  auto* loop = new quorl::LineLoop(handler, write);
  std::thread([loop] { loop->run(STDIN_FILENO, [] { exitReleasingInput(0); }); }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorl;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A host that closes our standard output must not kill us mid-request: writes then fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  releaseInputOnSignals();
  answerHelpOrVersion(argc, argv);

  const std::optional<McpOptions> mcp = mcpOptionsFrom(argc, argv);
  const Backend backend = openBackend(mcp ? mcp->scenePath : scenePathFrom(argc, argv));
  inputInUse = &backend.platform->input;
  auto* handler = new SystemHandler(*backend.platform);
  auto* writeLock = new std::mutex();
  const LineLoop::Write write = [writeLock](std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes.push_back('\n');
    std::lock_guard guard(*writeLock);
    writeAll(bytes);
  };
  if (listingApps(argc, argv)) {
    listApps(*handler);
  } else {
    startFace(*handler, write, mcp);
  }
  backend.mainLoop->run();
}
