#!/usr/bin/env bash
# Packaging stage: builds the Debian package, checks it with lintian,
# desktop-file-validate and appstreamcli, installs it, starts the installed
# program as the ordinary user "nobody" on a virtual X display with the GTK
# platform theme, and proves that this process receives on UDP port 514 with
# an 8 MiB receive buffer and nothing more than the capability to bind it.
# Then it purges the package and proves that nothing of it is left.
# Needs root (it installs a package and runs a program as another user).
set -euo pipefail
cd "$(dirname "$0")/.."

package=venkaro-syslog-server
program=/usr/bin/$package
dropin=/etc/sysctl.d/60-$package.conf
state=/var/lib/$package
port=514
rmem_wanted=8388608
# Linux keeps twice the size a process asks for (room for its bookkeeping)
# and reports that doubled figure in getsockopt(SO_RCVBUF) and in ss's "rb":
# 8 MiB granted shows as 16 MiB.
rb_granted=$((2 * rmem_wanted))
# Only CAP_NET_BIND_SERVICE (bit 10) in the permitted and effective sets.
caps_expected=0000000000000400

if [ "$(id -u)" -ne 0 ]; then
  echo "=== package: SKIPPED: this stage installs a package and must run as root ==="
  exit 0
fi
echo "=== package ==="

fail() {
  echo "package stage FAILED: $*" >&2
  exit 1
}

# Waits up to $1 seconds until the command after it succeeds.
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

install_tools() {
  local tools=(lintian desktop-file-utils appstream libcap2-bin iproute2 bsdutils procps
    util-linux xvfb xauth qt6-gtk-platformtheme)
  local missing=()
  for pkg in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

is_installed() {
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"
}

# The line of ss for the UDP socket on our port, with process and skmem.
socket_line() {
  ss -Huampn "sport = :$port" | tr '\n' ' '
}

skmem_field() { # name (r, rb, d) -> value from the socket's skmem
  socket_line | grep -o "skmem:([^)]*)" | tr '(,)' '   ' | tr ' ' '\n' |
    sed -n "s/^$1\([0-9][0-9]*\)$/\1/p"
}

program_pid() {
  socket_line | grep -o 'pid=[0-9]*' | head -n1 | cut -d= -f2
}

program_bound() { [ -n "$(program_pid)" ]; }
datagrams_queued() { [ "$(skmem_field r)" -gt 0 ]; }
queue_drained() { [ "$(skmem_field r)" -eq 0 ]; }
program_ended() { [ ! -e "/proc/$1" ]; }

status_field() { # pid field -> the fields of that line of /proc/pid/status
  awk -v f="$2:" '$1 == f { $1 = ""; print substr($0, 2) }' "/proc/$1/status"
}

# --- build and check the package -------------------------------------------
install_tools
start=$SECONDS
bash scripts/package.sh
echo "Package built in $((SECONDS - start)) s"
deb=$(ls dist/"${package}"_*.deb)

lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports errors or warnings"

# --- state before installation ---------------------------------------------
if is_installed || dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q config-files; then
  echo "Purging the $package installed before this stage"
  apt-get purge -y -q "$package"
fi
if [ -n "$(ss -Huanp "sport = :$port")" ]; then
  fail "UDP port $port is taken by another program, so the installed program cannot be tested:
$(ss -Huanp "sport = :$port")"
fi
rmem_before=$(sysctl -n net.core.rmem_max)
new_paths=()
while IFS= read -r path; do
  path=/${path#./}
  path=${path%/}
  [ -n "$path" ] || continue
  [ -e "$path" ] || [ -L "$path" ] || new_paths+=("$path")
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)

rundir=$(mktemp -d /tmp/package-stage.XXXXXX)
runner=
cleanup() {
  [ -z "$runner" ] || kill "$runner" 2>/dev/null || true
  pid=$(program_pid || true)
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  is_installed && apt-get purge -y -q "$package" >/dev/null
  rm -rf "$rundir"
}
trap cleanup EXIT

# --- install and check what is installed -----------------------------------
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "./$deb"

[ -z "$(desktop-file-validate /usr/share/applications/*VenkaroSyslogServer.desktop)" ] ||
  fail "desktop-file-validate reports problems"
appstreamcli validate --no-net /usr/share/metainfo/*VenkaroSyslogServer.metainfo.xml ||
  fail "appstreamcli validate reports problems"
getcap "$program" | grep -q "cap_net_bind_service=ep" || fail "$program has not the capability"
rmem_now=$(sysctl -n net.core.rmem_max)
[ "$rmem_now" -ge "$rmem_wanted" ] || fail "net.core.rmem_max is $rmem_now, not raised"

# --- run it as an ordinary user with the GTK platform theme ----------------
chown nobody "$rundir"
chmod 700 "$rundir"
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$rundir" XDG_RUNTIME_DIR="$rundir" \
  QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 QT_DEBUG_PLUGINS=1 \
  xvfb-run -a -s "-nolisten tcp" "$program" >"$rundir/output" 2>&1 &
runner=$!

if ! wait_for 60 program_bound; then
  cat "$rundir/output" >&2
  fail "the program has not bound UDP port $port within 60 s"
fi
pid=$(program_pid)
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "port $port is held by another program"
nobody=$(id -u nobody)
uids=$(status_field "$pid" Uid)
[ "$uids" = "$nobody $nobody $nobody $nobody" ] || fail "the program runs with user ids $uids"
for set in CapPrm CapEff; do
  [ "$(status_field "$pid" "$set")" = "$caps_expected" ] ||
    fail "the program's $set is $(status_field "$pid" "$set"), not only binding low ports"
done
grep -q "libqgtk3.so" "$rundir/output" || fail "Qt did not load the GTK platform theme"
echo "Program $pid runs as nobody (user ids $uids), capabilities $caps_expected, GTK theme loaded"

rb=$(skmem_field rb)
[ "$rb" = "$rb_granted" ] || fail "receive buffer rb=$rb, not $rb_granted (8 MiB granted)"

# Stopped, the program cannot read: the datagrams must wait in its socket's
# queue. Continued, it must drain that queue, and the kernel must count no drop.
kill -STOP "$pid"
for i in 1 2 3; do
  logger -n 127.0.0.1 -P "$port" -d --rfc3164 -t package-stage -p user.notice \
    "Paketprobe $i: Empfang als Benutzer nobody"
done
wait_for 10 datagrams_queued || fail "the datagrams did not reach the socket"
queued=$(skmem_field r)
kill -CONT "$pid"
wait_for 10 queue_drained || fail "the program did not read its datagrams"
[ "$(skmem_field d)" = 0 ] || fail "the socket dropped datagrams"
echo "Received: $queued bytes queued while stopped, read after continuing, no drop, rb=$rb"

kill "$pid"
wait_for 15 program_ended "$pid" || fail "the program did not end"
wait "$runner" 2>/dev/null || true
runner=

# --- purge and prove that nothing is left ----------------------------------
apt-get purge -y -q "$package"
! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed\|config-files" ||
  fail "dpkg still knows $package"
for path in "${new_paths[@]}" "$dropin" "$state"; do
  if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after purge"; fi
done
rmem_after=$(sysctl -n net.core.rmem_max)
[ "$rmem_after" = "$rmem_before" ] ||
  fail "net.core.rmem_max is $rmem_after after purge, was $rmem_before"
echo "Purged: no file left, net.core.rmem_max back to $rmem_before"
echo "Package stage passed."
