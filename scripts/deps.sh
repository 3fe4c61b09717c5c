#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running need.
# Installs only what is missing; as root directly, otherwise through sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n libgl-dev
  xvfb xauth fonts-dejavu-core locales
  bsdutils python3 # the interop tests' senders: logger and Python's logging
  dbus-daemon      # a private session bus for the notification tests
  iproute2         # ip: the link-local tests' two links, in a namespace of their own
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The regional-format tests read a 24-hour and a 12-hour locale (a few seconds each).
for loc in de_DE en_US; do
  if ! locale -a 2>/dev/null | grep -qx "$loc.utf8"; then
    "${as_root[@]}" localedef -i "$loc" -f UTF-8 "$loc.UTF-8" || echo "Could not generate $loc.UTF-8"
  fi
done
