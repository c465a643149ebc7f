#!/usr/bin/env bash
# Builds the robustness runs in release mode and runs them against tftpd-hpa
# on loopback: ./scripts/trust.sh [--busy] [ostrel_trust options, see --help].
# Build output goes to stderr, so that standard output carries only the report.
# Not part of the tests: it takes minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TESTS=OFF >&2
cmake --build build-bench -j"${OSTREL_JOBS:-2}" --target ostrel_trust >&2
exec ./build-bench/bench/trust/ostrel_trust "$@"
