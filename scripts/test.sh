#!/usr/bin/env bash
# Checks that every include points down the layers and every file is
# formatted; builds every test with warnings as errors under AddressSanitizer
# and UndefinedBehaviorSanitizer and runs them all; builds the program, the
# benchmark and the tools as released (optimised, warnings as errors); then
# builds and checks the Debian package (scripts/package.sh) from that build.
# The tests run once, in the sanitizer build: it checks everything the
# optimised one would and memory and undefined behaviour besides, and
# compiling the tests a second time would double the command's time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-layers.sh
./scripts/check-format.sh

jobs=${OSTREL_JOBS:-2}
# Line tables only (-g1): a sanitizer's report still names files and lines,
# and the build takes a fifth less time than with full debug information.
# Unoptimised (-O0): the sanitizers find the same faults, the build is the
# larger part of the command's time, and the tests wait for conditions,
# never for a pace.
sanitize=build-sanitize
cmake -S . -B "$sanitize" -G Ninja -DOSTREL_BUILD_TESTS=ON -DOSTREL_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_BENCH=OFF -DOSTREL_BUILD_TOOLS=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
cmake --build "$sanitize" -j"$jobs"
ctest --test-dir "$sanitize" -j"$jobs" --output-on-failure

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_WERROR=ON -DOSTREL_BUILD_TESTS=OFF
cmake --build build -j"$jobs"
# The Debian package from the optimised build: seconds, the program is built.
./scripts/package.sh build
echo "All tests passed under the sanitizers, the optimised build is clean, and the package checks out."
