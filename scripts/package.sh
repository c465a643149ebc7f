#!/usr/bin/env bash
# Builds Ostrel's Debian package and checks it: unpacked into a scratch root,
# it must hold the program, the desktop program it starts, and its port-69
# helper (root's, 0755, never setuid; its capability is set by the
# postinst), the desktop entry, the icons and the AppStream data where the
# desktop looks for them, the manual page and the bash
# completion where man and bash look, both files must pass their
# validators, and the package must depend on its Qt libraries, which apt can
# install from the archive.
#
#   ./scripts/package.sh [BUILD-DIR]     (default: build; configured if new)
#
# Install the result with: sudo apt-get install ./BUILD-DIR/ostrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
./scripts/install-deps.sh

[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j"${OSTREL_JOBS:-2}" --target ostrel ostrel-bind-helper
rm -f "$dir"/ostrel_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/ostrel_*.deb)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

fail() { echo "package.sh: $*" >&2; exit 1; }
id=$(sed -n 's/^set(OSTREL_APP_ID \(.*\))$/\1/p' app/CMakeLists.txt)
[ -n "$id" ] || fail "no OSTREL_APP_ID in app/CMakeLists.txt"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml

[ -x "$root/usr/bin/ostrel" ] || fail "no /usr/bin/ostrel"
[ -x "$root/usr/bin/ostrel-bind-helper" ] || fail "no /usr/bin/ostrel-bind-helper"
[ -x "$root/usr/libexec/ostrel/ostrel-desktop" ] || fail "no /usr/libexec/ostrel/ostrel-desktop"
# The helper: 0755 and root's; its one privilege comes from the postinst's
# setcap, never from a setuid bit.
helper_entry=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/ostrel-bind-helper"')
[[ $helper_entry == "-rwxr-xr-x root/root "* ]] || fail "the helper is not 0755 root/root: $helper_entry"
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control"
grep -q 'setcap cap_net_bind_service=+ep' "$control/postinst" || fail "the postinst does not set the helper's capability"
grep -q 'setcap -r' "$control/prerm" || fail "the prerm does not take the helper's capability away"
rm -rf "$control"
[ -f "$desktop" ] || fail "no desktop entry $id.desktop"
[ -f "$metainfo" ] || fail "no AppStream data $id.metainfo.xml"
[ -f "$root/usr/share/man/man1/ostrel.1" ] || fail "no manual page ostrel.1"
[ -f "$root/usr/share/bash-completion/completions/ostrel" ] || fail "no bash completion"
for icon in scalable/apps/$id.svg 32x32/apps/$id.png 64x64/apps/$id.png 128x128/apps/$id.png \
            256x256/apps/$id.png; do
  [ -f "$root/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

# Ostrel sends any file; it is the handler of none.
! grep -q '^MimeType=' "$desktop" || fail "the desktop entry claims file types"
# No address that leads nowhere.
! grep -rqiE 'example\.(org|com|net)' "$root/usr/share" || fail "placeholder address in the package"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 qt6-qpa-plugins libcap2-bin; do
  [[ $depends == *"$library"* ]] || fail "no dependency on $library: $depends"
done
# apt can resolve every dependency here (a simulation: nothing is installed).
apt-get install --simulate -qq "./$deb" >/dev/null || fail "apt-get cannot install $deb"
echo "Package $deb checked: installs with  sudo apt-get install ./$deb"
