#!/usr/bin/env bash
# Builds the source package in a clean Debian 12 chroot that holds only a
# buildd base system and the package's Build-Depends, as an ordinary user,
# without network, with the build-time tests (as Debian's build daemons do).
#
#   sudo scripts/build-in-chroot.sh [work-dir]     (default /var/tmp/venkaro-chroot)
#
# The bootstrapped base is kept in work-dir/base and reused; every build runs
# in a fresh copy of it, so no build sees what another installed. The .debs
# and the log end up in work-dir/out. Needs root, debootstrap and the
# machine's configured Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[ "$(id -u)" -eq 0 ] || {
  echo "build-in-chroot: must run as root (debootstrap, chroot, mounts)" >&2
  exit 1
}
command -v debootstrap >/dev/null || {
  echo "build-in-chroot: install debootstrap first (apt-get install debootstrap)" >&2
  exit 1
}

work=${1:-/var/tmp/venkaro-chroot}
mirror=${DEBIAN_MIRROR:-$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' \
  /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)}
[ -n "$mirror" ] || {
  echo "build-in-chroot: no Debian mirror configured; set DEBIAN_MIRROR" >&2
  exit 1
}
base=$work/base
chroot=$work/build
out=$work/out
mkdir -p "$work" "$out"

# --- base system, bootstrapped once ----------------------------------------
if [ ! -e "$base/.complete" ]; then
  rm -rf "$base"
  echo "Bootstrapping bookworm (buildd variant) from $mirror"
  timeout 1800 debootstrap --variant=buildd bookworm "$base" "$mirror"
  touch "$base/.complete"
fi

# --- a fresh copy for this build -------------------------------------------
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -l "${mounts[$i]}" 2>/dev/null || true
  done
  rm -rf "$chroot"
}
trap cleanup EXIT
rm -rf "$chroot"
cp -a "$base" "$chroot"
for fs in proc sys dev dev/pts; do
  case $fs in
  proc) mount -t proc proc "$chroot/proc" ;;
  sys) mount -t sysfs sysfs "$chroot/sys" ;;
  dev) mount --bind /dev "$chroot/dev" ;;
  dev/pts) mount -t devpts devpts "$chroot/dev/pts" -o newinstance,ptmxmode=0666 ;;
  esac
  mounts+=("$chroot/$fs")
done
cp /etc/resolv.conf "$chroot/etc/resolv.conf"
cat >"$chroot/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
EOF

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
source=$chroot/home/builder/venkaro-syslog-server-$version
mkdir -p "$source"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -

# Runs a command as root in the chroot, bounded to 30 minutes.
in_chroot() { timeout 1800 chroot "$chroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# The buildd base already holds build-essential; add the Build-Depends.
echo "Installing the Build-Depends only"
in_chroot apt-get update -q
in_chroot apt-get build-dep -y -q --no-install-recommends \
  "/home/builder/venkaro-syslog-server-$version"
in_chroot useradd --home-dir /home/builder --no-create-home builder
in_chroot chown -R builder: /home/builder

# The build itself: an ordinary user, no network but loopback (the tests
# send datagrams to themselves), with the tests.
echo "Building as an ordinary user without network"
start=$SECONDS
set +e
# shellcheck disable=SC2016 # expanded by the inner shell
timeout 3600 unshare --net sh -c '
  ip link set lo up
  exec chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/home/builder \
    LANG=C.UTF-8 DEB_BUILD_OPTIONS="parallel=$(nproc)" \
    runuser -u builder -- sh -c "cd /home/builder/venkaro-syslog-server-$2 && dpkg-buildpackage -us -uc -b"
' sh "$chroot" "$version" 2>&1 | tee "$out/build.log"
status=${PIPESTATUS[0]}
set -e
echo "Build ended with status $status after $((SECONDS - start)) s"
[ "$status" -eq 0 ] || exit "$status"
rm -f "$out"/*.deb
cp "$chroot"/home/builder/*.deb "$chroot"/home/builder/*.buildinfo "$out"/
echo "Built in a clean chroot: $(ls "$out"/*.deb)"
