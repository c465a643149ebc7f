#!/usr/bin/env bash
# Fuzzes the transfer engine's packet handling for a while (default 300 s):
# builds ostrel_engine_fuzzer with clang (libFuzzer, ASan, UBSan) in
# build-fuzz and runs it on a scratch copy of fuzz/corpus, so that the tree's
# seeds change only when one is added by hand. Prints libFuzzer's progress
# (cov:/ft: lines) and its final statistics; a broken rule or a sanitizer
# report stops it and leaves the input as build-fuzz/crash-*.
#   ./scripts/fuzz.sh [SECONDS] [ROLE-MODE]   fuzz; ROLE-MODE (client-plain,
#                                 client-options, server-plain or
#                                 server-options) holds every input to it
#   ./scripts/fuzz.sh server [SECONDS]   fuzz the server (TFTPServer with its
#                                 listening side) on fuzz/server-corpus instead
#   ./scripts/fuzz.sh seeds         rewrite fuzz/corpus and fuzz/server-corpus
#                                 from fuzz/WriteSeeds.cpp and WriteServerSeeds.cpp
# Extra libFuzzer flags may come in OSTREL_FUZZ_FLAGS. Not part of test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang and its libFuzzer runtime.
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
./scripts/install-deps.sh

build=build-fuzz
build_target() {
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DOSTREL_BUILD_FUZZ=ON -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF -DOSTREL_BUILD_TOOLS=OFF >&2
  nice -n 10 cmake --build "$build" --target "$1" -j"${OSTREL_JOBS:-2}" >&2
}

if [ "${1:-}" = seeds ]; then
  build_target ostrel_fuzz_seeds
  build_target ostrel_server_fuzz_seeds
  "$build/fuzz/ostrel_fuzz_seeds" fuzz/corpus
  "$build/fuzz/ostrel_server_fuzz_seeds" fuzz/server-corpus
  exit 0
fi

target=ostrel_engine_fuzzer
seeds=fuzz/corpus
dictionary=fuzz/tftp.dict
what="the engine"
if [ "${1:-}" = server ]; then
  shift
  target=ostrel_server_fuzzer
  seeds=fuzz/server-corpus
  dictionary=fuzz/server.dict
  what="the server"
fi
seconds=${1:-300}
if [ -n "${2:-}" ]; then
  export OSTREL_FUZZ_ONLY=$2
fi
build_target "$target"

work=$build/corpus-$target
rm -rf "$work"
mkdir -p "$work"
cp "$seeds"/* "$work/"
echo "Fuzzing $what for $seconds s (${OSTREL_FUZZ_ONLY:-every role and mode}), working corpus $work ($(ls "$work" | wc -l) seeds)"
cd "$build"
# Each input writes and renames a few small files: keep them in memory.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
status=0
# shellcheck disable=SC2086
nice -n 10 "./fuzz/$target" "$(basename "$work")" -dict="../$dictionary" -max_len=8192 -max_total_time="$seconds" \
  -print_final_stats=1 ${OSTREL_FUZZ_FLAGS:-} || status=$?
echo "Working corpus: $(ls "$(basename "$work")" | wc -l) inputs"
exit "$status"
