#!/usr/bin/env bash
# Fails when a file of the product includes a header of a layer above its
# own, or any test support. Layers, bottom to top: platform (its core),
# platform/real and platform/gui beside each other, engine, server (the
# TFTP server over the engine), report,
# controls, shell, then window and cli beside each other, and app. The
# engine sees only the platform's core: it must run the same on real
# sockets and in the simulation. The command line (cli) runs without a
# display: it sees no widget layer. The port-69 helper (helper), a program
# of its own that runs with a privilege, sees only the platform's headers
# (the answer codes it shares with its client), and nothing sees it.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, besides its own headers.
declare -A allowed=(
  [platform]="platform"
  [helper]="platform"
  [platform/real]="platform"
  [platform/gui]="platform"
  [engine]="platform"
  [server]="platform engine"
  [report]="platform platform/gui engine"
  [controls]="platform platform/gui"
  [shell]="platform platform/gui"
  [window]="platform platform/gui engine server report controls shell"
  [cli]="platform platform/real engine server report"
  [app]="platform platform/gui platform/real engine server report controls shell window cli"
)
# Longest folder first, so platform/gui is not taken for platform.
folders=(platform/real platform/gui platform helper engine server report controls shell window cli app)

layer_of() {  # the layer a path (file or included header) belongs to
  local path=$1 folder
  for folder in "${folders[@]}"; do
    if [[ $path == "$folder"/* ]]; then
      echo "$folder"
      return
    fi
  done
  echo "other"
}

failures=0
while IFS= read -r file; do
  own=$(layer_of "$file")
  while IFS= read -r line; do
    header=${line#*\"}
    header=${header%%\"*}
    target=$(layer_of "$header")
    [[ $target == "$own" ]] && continue
    if [[ " ${allowed[$own]} " != *" $target "* ]]; then
      echo "$file includes \"$header\": $own may not include $target"
      failures=$((failures + 1))
    fi
  done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)
done < <(find platform helper engine server report controls shell window cli app -name '*.h' -o -name '*.cpp' | sort)

if ((failures > 0)); then
  echo "check-layers: $failures include(s) point up or out of the product" >&2
  exit 1
fi
echo "check-layers: every include points down"
