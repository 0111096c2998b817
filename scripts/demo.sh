#!/usr/bin/env bash
# The demo: installs what is missing, builds quorl-computer and drives one session on the simulated
# desktop of the example scene with the example host, which fails when a step misbehaves.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -Wno-dev >/dev/null
cmake --build build/release --target quorl-computer -j "$(nproc)"

python3 examples/host.py --binary build/release/quorl-computer \
  --scene tests/fixtures/scenes/form.json --screenshot build/demo-screenshot.png
