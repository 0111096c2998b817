#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs the tests plainly, under
# AddressSanitizer + UndefinedBehaviorSanitizer, under ThreadSanitizer (the threaded suites),
# and runs the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${QUORL_FUZZ_SECONDS:-60}
# Suites that exercise threads and so also run under ThreadSanitizer.
tsan_labels='^(protocol|e2e|mcp)$'
# Suites of real applications and of the Wayland session: slow and timing-bound, they run once,
# in the plain build, and not again under a sanitizer.
once_labels='^(x11_apps|wayland_.*)$'

configure() { # build-dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
}

echo "== plain build"
configure build/release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

# The official MCP clients (SDK v1, SDK v2, Inspector CLI) against `quorl-computer mcp`: on the
# simulated desktop, then on a private X11 session with real applications.
mcp_clients() { # desktop kind, then the command prefix that provides it
  local desktop=$1; shift
  if (cd tests/mcp/clients && QUORL_BINARY="$PWD/../../../build/release/quorl-computer" QUORL_MCP_DESKTOP=$desktop \
      "$@" npm test --silent); then
    echo "MCP client tests ($desktop): passed"
  else
    echo "MCP client tests ($desktop): FAILED"
    return 1
  fi
}
# The Debian package: built, installed with its computed dependencies, and the installed binary asked
# for its version.
echo "== Debian package"
rm -rf build/package
(cd build/release && cpack -B ../package >/dev/null)
sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --reinstall ./build/package/quorl-computer_*.deb >/dev/null
installed=$(/usr/bin/quorl-computer --version)
[ "$installed" = "quorl-computer $(sed -n 's/^project(quorl_computer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "the installed binary answers '$installed'"; exit 1; }
echo "package installed: $installed"

echo "== MCP clients"
mcp_clients sim
mcp_clients x11 "$PWD/scripts/x11-session.sh"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure build/asan -DQUORL_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure -LE "$once_labels"

echo "== ThreadSanitizer"
configure build/tsan -DQUORL_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build/tsan -j "$jobs" --output-on-failure -L "$tsan_labels"

echo "== fuzzing (${fuzz_seconds}s per target)"
configure build/fuzz -DQUORL_FUZZ=ON -DQUORL_SANITIZE=address \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/fuzz -j "$jobs"
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name%_fuzz}"
  # The request line fuzzer starts from the JSON test suite's documents.
  if [ "$name" = line_fuzz ]; then seeds=tests/fixtures/json-test-suite/test_parsing; fi
  [ -d "$seeds" ] || seeds=""
  echo "-- $name"
  "$target" -max_total_time="$fuzz_seconds" -max_len=65536 -print_final_stats=1 \
    "$corpus" $seeds 2>&1 | tail -n 12
  # libFuzzer exits non-zero on a crash; pipefail carries it.
done
echo "all test stages passed"
