#!/usr/bin/env bash
# Builds the benchmark in release mode and runs one of its commands on
# loopback: ./scripts/bench.sh [plain|fast|trust|serve|cli|stall] [OPTIONS]
# (plain when no command is given; ./scripts/bench.sh COMMAND --help for
# its options). Build output goes to stderr, so that standard output
# carries only the report. Not part of the tests: its figures depend on
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh >&2
command=plain
if [[ $# -gt 0 && $1 != -* ]]; then
  command=$1
  shift
fi
# fast and serve measure atftp's client too (it does not conflict with
# tftp-hpa, so it is installed); serve also dnsmasq's TFTP server, from
# dnsmasq-base, which starts no service of its own.
if [[ $command == fast || $command == serve ]]; then
  needed=(atftp)
  [[ $command == serve ]] && needed+=(dnsmasq-base)
  missing=()
  for package in "${needed[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if ((${#missing[@]} > 0)); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  fi
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TESTS=OFF >&2
nice -n 10 cmake --build build-bench -j"${OSTREL_JOBS:-2}" --target ostrel_bench >&2
exec ./build-bench/bench/ostrel_bench "$command" "$@"
