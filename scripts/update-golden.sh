#!/usr/bin/env bash
# Rewrites the golden outlines and text readings (the *.outline.txt and *.text.txt files beside
# the scenes in tests/fixtures/scenes and the GTK fixtures in tests/fixtures/x11) from what the
# built binary reads now: the simulated scene directly, the GTK fixtures inside a private desktop
# session. Review the diff before committing it: every changed line is a change agents will see.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/release -G Ninja -Wno-dev >/dev/null
cmake --build build/release --target e2e_tests x11_e2e_tests
export QUORL_UPDATE_GOLDEN=1
build/release/tests/e2e_tests --gtest_filter='GoldenOutlines.*'
scripts/x11-session.sh build/release/tests/x11_e2e_tests --gtest_filter='GoldenOutlines.*'
git status --short -- tests/fixtures
