#!/usr/bin/env bash
# Fetches the syslog daemons that the interop tests forward through, without
# installing them: their packages are unpacked into a folder of their own and
# only their libraries are installed, so that no system service is started,
# stopped or configured. The senders, logger (bsdutils) and python3 (whose
# logging module sends over UDP and TCP), are installed where missing, as
# scripts/deps.sh does; neither brings a service.
# Usage: interop-deps.sh [folder]   (default: build/interop-daemons)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "${1:-build/interop-daemons}")
daemons=(rsyslog syslog-ng-core)

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
mkdir -p "$root/debs" "$root/tree"

senders=(bsdutils python3)
missing_senders=()
for pkg in "${senders[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
    missing_senders+=("$pkg")
done
if [ ${#missing_senders[@]} -gt 0 ]; then
  echo "Installing the senders: ${missing_senders[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing_senders[@]}"
fi

needs_fetch=()
for pkg in "${daemons[@]}"; do
  ls "$root/debs/${pkg}"_*.deb >/dev/null 2>&1 || needs_fetch+=("$pkg")
done
if [ ${#needs_fetch[@]} -gt 0 ]; then
  (cd "$root/debs" && apt-get download "${needs_fetch[@]}") || {
    "${as_root[@]}" apt-get update -q
    (cd "$root/debs" && apt-get download "${needs_fetch[@]}")
  }
fi

# The daemons' dependencies that are libraries; the rest (init scripts and
# the like) is what a service needs, not a foreground run.
libs=()
for deb in "$root"/debs/*.deb; do
  dpkg-deb -x "$deb" "$root/tree"
  while read -r dep; do
    [[ $dep == lib* ]] && libs+=("$dep")
  done < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -e 's/|.*//' -e 's/(.*)//' -e 's/ //g')
done
missing=()
for lib in "${libs[@]}"; do
  dpkg-query -W -f='${Status}' "$lib" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$lib")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the daemons' libraries: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    { "${as_root[@]}" apt-get update -q &&
      "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; }
fi
for deb in "$root"/debs/*.deb; do
  dpkg-deb -W --showformat='${Package} ${Version}\n' "$deb"
done >"$root/versions.txt"
echo "Daemons unpacked in $root/tree:"
cat "$root/versions.txt"
