#!/usr/bin/env bash
# Unpacks Debian's atftpd into DEST (the server is then DEST/usr/sbin/atftpd)
# for the loopback tests, without installing it: the package conflicts with
# tftpd-hpa. Its libraries come with scripts/install-deps.sh. Does nothing
# when DEST already holds it; touches DEST/fetched.stamp for the build.
set -euo pipefail
dest=${1:?usage: fetch-atftpd.sh DEST}

if [ ! -x "$dest/usr/sbin/atftpd" ]; then
  mkdir -p "$(dirname "$dest")"
  work=$(mktemp -d "$dest.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # apt downloads as its own user where it may write.
  chown _apt "$work" 2>/dev/null || true
  if ! (cd "$work" && apt-get download -qq atftpd); then
    # A fresh machine has no package lists yet.
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    (cd "$work" && apt-get download -qq atftpd)
  fi
  dpkg-deb -x "$work"/atftpd_*.deb "$work/unpacked"
  rm -rf "$dest"
  mv "$work/unpacked" "$dest"
fi
touch "$dest/fetched.stamp"
