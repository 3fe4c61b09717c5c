#!/usr/bin/env bash
# Builds the Debian package from the checkout and leaves it in dist/.
# Installs what building needs from Debian's packages (as root directly,
# otherwise through sudo). The build runs in a copy under build/package, so
# the checkout stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

if ! command -v dpkg-checkbuilddeps >/dev/null || ! dpkg-checkbuilddeps 2>/dev/null; then
  echo "Installing the package's build dependencies"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends dpkg-dev
  "${as_root[@]}" apt-get build-dep -y -q --no-install-recommends "$root"
fi

work=$root/build/package
version=$(dpkg-parsechangelog -S Version)
source=$work/venkaro-syslog-server-$version
rm -rf "$work" && mkdir -p "$source"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, without what git ignores (build trees, dist/).
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -
else
  tar -C "$root" --exclude=./build --exclude=./dist -cf - . | tar -C "$source" -xf -
fi

# A ccache set up for this checkout (CCACHE_DIR) also serves the package
# build; CMake takes the launchers from the environment.
if [ -n "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

(cd "$source" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b)

mkdir -p dist
rm -f dist/*.deb dist/*.buildinfo dist/*.changes
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes dist/
echo "Built: $(ls dist/*.deb)"
echo "Install it with: sudo apt install ./$(ls dist/venkaro-syslog-server_*.deb)"
