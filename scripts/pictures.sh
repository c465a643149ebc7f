#!/usr/bin/env bash
# Renders the transfer window off screen, new, running, finished and failed,
# as build/pictures/new.png, running.png, finished.png and failed.png, and
# the About window as build/pictures/about.png; the same at 2x scale in
# build/pictures/2x/. The transfers run in the simulated network, so the
# pictures come out the same every time. docs/ holds copies of the ones the
# README shows.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"${OSTREL_JOBS:-2}" --target ostrel_pictures
QT_QPA_PLATFORM=offscreen ./build/tools/pictures/ostrel_pictures build/pictures
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 ./build/tools/pictures/ostrel_pictures build/pictures/2x
