#!/usr/bin/env bash
# Checks that every include points down the layers and every file is
# formatted, builds Ostrel with warnings as errors and runs every test twice:
# in a normal build and in a build under AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds and checks the Debian package
# (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-layers.sh
./scripts/check-format.sh

jobs=${OSTREL_JOBS:-2}
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DOSTREL_BUILD_TESTS=ON -DOSTREL_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure
}

run_suite build -DCMAKE_BUILD_TYPE=Release
# Line tables only (-g1): a sanitizer's report still names files and lines,
# and the build takes a fifth less time than with full debug information.
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_BENCH=OFF -DOSTREL_BUILD_TOOLS=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
# The Debian package from the normal build: seconds, the program is built.
./scripts/package.sh build
echo "All tests passed, in the normal and the sanitizer build, and the package checks out."
