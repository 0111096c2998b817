#!/usr/bin/env bash
# The demo: installs what is missing, builds quorl-computer and drives one session with the example
# host, which fails when a step misbehaves. It works on the real X11 desktop of a private session
# (a virtual display with the GTK widget factory and the GTK form application of the tests) when
# one can start here, and on the simulated desktop of the example scene otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -Wno-dev >/dev/null
cmake --build build/release --target quorl-computer -j "$(nproc)"

if scripts/x11-session.sh true 2>/dev/null; then
  echo "== the real desktop: a private X11 session with gtk3-widget-factory and a GTK form"
  scripts/x11-session.sh bash -c '
    gtk3-widget-factory >/dev/null 2>&1 &
    /usr/bin/python3 tests/fixtures/x11/fixture_app.py >/dev/null 2>&1 &
    python3 examples/host.py --binary build/release/quorl-computer --desktop \
      --screenshot build/demo-screenshot.png'
else
  echo "== no X11 session can start here: the simulated desktop"
  python3 examples/host.py --binary build/release/quorl-computer \
    --scene tests/fixtures/scenes/form.json --screenshot build/demo-screenshot.png
fi
