#!/usr/bin/env bash
# Builds the fast-transfer benchmark in release mode and runs it against
# tftpd-hpa and atftpd on loopback: ./scripts/fastbench.sh [--busy]
# [ostrel_fastbench options, see --help]. It needs tftp-hpa's and atftp's
# clients (atftp does not conflict with tftp-hpa, so it is installed) and
# unpacks atftpd into build-bench. Build output goes to stderr, so that
# standard output carries only the report. Not part of the tests: it takes
# about 25 minutes (10 with --repeat 1) and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2
if ! command -v atftp >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends atftp >&2
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TESTS=OFF >&2
nice -n 10 cmake --build build-bench -j"${OSTREL_JOBS:-2}" --target ostrel_fastbench >&2
exec ./build-bench/bench/fast/ostrel_fastbench "$@"
