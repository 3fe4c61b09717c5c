#!/usr/bin/env bash
# Packaging stage: builds the Debian package (tests off: the other stages ran
# them), checks it with lintian, desktop-file-validate and appstreamcli, and
# walks it through install, reinstall, both answers to the question who may
# bind port 514, an administrator's statoverride, upgrade to a higher version,
# dpkg-reconfigure, remove, purge, and an installation with the answer
# preseeded. Along the way it proves that
# - the bind helper, and nothing else, holds cap_net_bind_service, permitted
#   only, exactly while the package is installed;
# - by default only root and the group venkaro-syslog may run the helper: an
#   ordinary user outside it cannot, a member can; answered yes, everyone can;
#   an administrator's statoverride stays whatever the answer;
# - the socket handed over cannot send, and the helper ends with empty
#   capability sets after its bind;
# - the installed program, run by a member on a virtual X display with the GTK
#   platform theme, receives a logger datagram on UDP port 514 with an 8 MiB
#   receive buffer and holds no capability at all;
# - the helper refuses ports 53, 80, 513 and 515 over UDP and TCP, an address
#   not on this machine, other transports and IPv4-mapped addresses, and a
#   library slipped in through GTK_MODULES and QT_PLUGIN_PATH cannot bind
#   port 53;
# - allowed to run the helper, nobody gets TCP and IPv6 sockets on port 514
#   (TCP ones listening, unable to connect out), and the installed program run
#   by nobody receives a logger message over TCP on 127.0.0.1 and one over UDP
#   on ::1;
# - net.core.rmem_max is raised from Debian's default and restored at purge;
#   at boot, a higher value of a sysctl file sorting before or after any name
#   of the package's stays, and so does one set on the running system; under
#   ischroot postinst leaves it alone.
# It leaves the machine as it found it: package purged, statoverride removed,
# the group, the stage's user and its sysctl files gone, rmem_max back at its
# own value, whatever fails.
# Needs root (it installs a package and runs a program as another user).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

package=venkaro-syslog-server
program=/usr/bin/$package
helper=/usr/libexec/$package/bind-helper
desktop=/usr/share/applications/com.example.VenkaroSyslogServer.desktop
metainfo=/usr/share/metainfo/com.example.VenkaroSyslogServer.metainfo.xml
old_dropin=/etc/sysctl.d/60-$package.conf
state=/var/lib/$package
rmem_max=/proc/sys/net/core/rmem_max
port=514
rmem_wanted=8388608
rmem_debian=212992 # Debian's default, so that the raise is really tested
# Linux keeps twice the size a process asks for (room for its bookkeeping)
# and reports that doubled figure in ss's "rb": 8 MiB granted shows as 16 MiB.
rb_granted=$((2 * rmem_wanted))
sysctl_early=/etc/sysctl.d/10-venkaro-stage-early.conf
sysctl_late=/etc/sysctl.d/90-venkaro-stage-late.conf
no_caps=0000000000000000
override_group=venkaro-stage
access_group=venkaro-syslog # the package's own group for the helper
member=venkaro-stage-member # an ordinary user in that group, made by the stage
question=$package/all-users-may-bind
# What a member or any allowed user gets for port 514: a UDP socket that
# cannot send (EPIPE, 32), or a TCP socket that cannot connect out, from a
# helper that ends with no capability left.
caps_at_end="CapInh=$no_caps CapPrm=$no_caps CapEff=$no_caps CapAmb=$no_caps"
granted_514="granted exit 0 send 32 $caps_at_end"
granted_514_tcp="granted exit 0 connect failed $caps_at_end"

source scripts/skip-report.sh
if [ "$(id -u)" -ne 0 ]; then
  skip_unless_ci "package stage" "it installs a package and must run as root"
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

apt_get() { DEBIAN_FRONTEND=noninteractive timeout 600 apt-get -y -q "$@"; }

install_tools() {
  local tools=(lintian desktop-file-utils appstream libcap2-bin iproute2 bsdutils
    util-linux xvfb xauth qt6-gtk-platformtheme gcc g++ pkg-config qt6-base-dev debconf)
  local missing=()
  for pkg in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    timeout 600 apt-get update -q
    apt_get install --no-install-recommends "${missing[@]}"
  fi
}

package_known() {
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed\|config-files"
}

# The line of ss for the UDP socket on our port, IPv4 unless -6 is given,
# with process and skmem.
socket_line() { # [-4|-6]
  ss -Huampn "${1:--4}" "sport = :$port" | tr '\n' ' '
}

skmem_field() { # name (r, rb, d) [-4|-6] -> value from that socket's skmem
  socket_line "${2:--4}" | grep -o "skmem:([^)]*)" | tr '(,)' '   ' | tr ' ' '\n' |
    sed -n "s/^$1\([0-9][0-9]*\)$/\1/p"
}

socket_pid() { # -4|-6 -> the process holding the UDP socket on our port
  socket_line "$1" | grep -o 'pid=[0-9]*' | head -n1 | cut -d= -f2
}

tcp_listener_pid() { # -4|-6 -> the process listening on our TCP port
  ss -Htlnp "$1" "sport = :$port" | grep -o 'pid=[0-9]*' | head -n1 | cut -d= -f2
}

# The TCP connections to our port that the program has not closed yet, with
# their receive queues in the second column.
tcp_connections() {
  ss -Htn state syn-recv state established state close-wait "sport = :$port"
}
tcp_bytes_queued() { tcp_connections | awk '$2 > 0 { found = 1 } END { exit !found }'; }
tcp_connections_closed() { [ -z "$(tcp_connections)" ]; }

program_pid() { socket_pid -4; }

program_bound() { [ -n "$(program_pid)" ]; }
datagrams_queued() { [ "$(skmem_field r "${1:--4}")" -gt 0 ]; }
queue_drained() { [ "$(skmem_field r "${1:--4}")" -eq 0 ]; }
program_ended() { [ ! -e "/proc/$1" ]; }

status_field() { # pid field -> the fields of that line of /proc/pid/status
  awk -v f="$2:" '$1 == f { $1 = ""; print substr($0, 2) }' "/proc/$1/status"
}

# --- what the stage changes, and puts back whatever happens -----------------
rundir=$(mktemp -d /tmp/package-stage.XXXXXX)
chmod 755 "$rundir"
rmem_machine=$(cat "$rmem_max")
group=        # process group of the program and its X server
group_created=
access_group_found=$(getent group "$access_group" || true)
member_created=

stop_group() {
  [ -n "$group" ] || return 0
  kill -CONT -- "-$group" 2>/dev/null || true
  kill -TERM -- "-$group" 2>/dev/null || true
  local deadline=$((SECONDS + 10))
  while kill -0 -- "-$group" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  kill -KILL -- "-$group" 2>/dev/null || true
  group=
}

cleanup() {
  local status=$?
  set +e
  stop_group
  dpkg-statoverride --list "$helper" >/dev/null 2>&1 && dpkg-statoverride --remove "$helper"
  package_known && DEBIAN_FRONTEND=noninteractive timeout 600 apt-get purge -y -q "$package" >/dev/null
  [ -z "$group_created" ] || groupdel "$override_group" >/dev/null 2>&1
  [ -z "$member_created" ] || userdel "$member" >/dev/null 2>&1
  [ -n "$access_group_found" ] || groupdel "$access_group" >/dev/null 2>&1
  rm -f "$sysctl_early" "$sysctl_late"
  echo "$rmem_machine" >"$rmem_max"
  rm -rf "$rundir"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- build and check the package -------------------------------------------
install_tools
start=$SECONDS
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" timeout 1800 bash scripts/package.sh
echo "Package built in $((SECONDS - start)) s"
deb=$(ls "$root"/dist/"${package}"_*.deb)
version=$(dpkg-deb -f "$deb" Version)

timeout 900 lintian --fail-on error,warning --display-info "$deb" ||
  fail "lintian reports errors or warnings"

# The same package under a higher version number, for the upgrade.
higher_version=$version+stage1
higher=$rundir/${package}_${higher_version}.deb
dpkg-deb -R "$deb" "$rundir/higher"
sed -i "s/^Version: .*/Version: $higher_version/" "$rundir/higher/DEBIAN/control"
dpkg-deb --root-owner-group -b "$rundir/higher" "$higher" >/dev/null
rm -rf "$rundir/higher"

# The probes an ordinary user could try: a client that asks the helper for a
# port, and a library loaded through GTK_MODULES and QT_PLUGIN_PATH.
probe_source=$root/tests/package
mkdir -p "$rundir/probe/styles"
cc -std=c17 -O2 -Wall -Wextra -Werror "$probe_source/AskBindHelper.c" -o "$rundir/probe/ask"
/usr/lib/qt6/libexec/moc -I"$probe_source" "$probe_source/BindProbe.cpp" \
  -o "$rundir/probe/BindProbe.moc"
# shellcheck disable=SC2046 # pkg-config's words are meant to split
g++ -std=c++17 -shared -fPIC -O2 -I"$rundir/probe" -I"$probe_source" \
  "$probe_source/BindProbe.cpp" $(pkg-config --cflags --libs Qt6Widgets) \
  -o "$rundir/probe/styles/libbindprobe.so"
cp "$rundir/probe/styles/libbindprobe.so" "$rundir/probe/libbindprobe-gtk.so"
chmod -R a+rX "$rundir/probe"

# --- state before installation ---------------------------------------------
if package_known; then
  echo "Purging the $package installed before this stage"
  apt_get purge "$package"
fi
if [ -n "$(ss -Huanp "sport = :$port")$(ss -Htlnp "sport = :$port")" ]; then
  fail "UDP or TCP port $port is taken by another program, so the installed program cannot be tested:
$(ss -Hutlanp "sport = :$port")"
fi
echo "$rmem_debian" >"$rmem_max"
new_paths=()
while IFS= read -r path; do
  path=/${path#./}
  path=${path%/}
  [ -n "$path" ] || continue
  [ -e "$path" ] || [ -L "$path" ] || new_paths+=("$path")
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)

# --- checks repeated after each step -----------------------------------------
# Exactly one file of the package holds a capability: the helper, with
# cap_net_bind_service in its permitted set and nothing else.
check_capabilities() {
  local step=$1 file caps
  [ -z "$(getcap "$program")" ] || fail "after $step: $program has a capability: $(getcap "$program")"
  [ "$(getcap "$helper")" = "$helper cap_net_bind_service=p" ] ||
    fail "after $step: the helper's capability is '$(getcap "$helper")'"
  while IFS= read -r file; do
    [ -f "$file" ] && [ ! -L "$file" ] && [ "$file" != "$helper" ] || continue
    caps=$(getcap "$file")
    [ -z "$caps" ] || fail "after $step: $caps"
  done < <(dpkg -L "$package")
}

# Owner, group and mode of the helper, and the statoverride dpkg keeps.
check_access() { # step "owner group mode" "statoverride or empty"
  [ "$(stat -c '%U %G %a' "$helper")" = "$2" ] ||
    fail "after $1: the helper is '$(stat -c '%U %G %a' "$helper")', not '$2'"
  [ "$(dpkg-statoverride --list "$helper" || true)" = "$3" ] ||
    fail "after $1: statoverride '$(dpkg-statoverride --list "$helper" || true)', not '$3'"
}

answer() { # true or false, for the next configure
  echo "$package $question boolean $1" | debconf-set-selections
}

as_nobody() { runuser -u nobody -- env -i PATH=/usr/bin:/bin "$@"; }
as_member() { runuser -u "$member" -- env -i PATH=/usr/bin:/bin "$@"; }

# What the probe got for port 514 as nobody, or as the member, must be $2;
# UDP on 0.0.0.0 asked the older way, or the transport and address given.
check_port_514() { # user expected step [transport address]
  local got
  got=$("as_$1" "$rundir/probe/ask" "$helper" "$port" "${@:4}" || true)
  [ "$got" = "$2" ] || fail "after $3, as $1, the helper answered '$got', not '$2' for ${*:4}"
}
refused_to_run="refused 13 (cannot run the helper: Permission denied)"

check_rmem_raised() {
  [ "$(cat "$rmem_max")" = "$rmem_wanted" ] ||
    fail "after $1: net.core.rmem_max is $(cat "$rmem_max"), not raised from $rmem_debian"
}

# What a boot does to net.core.rmem_max, and to nothing else: the sysctl.d
# files in the order of their names (of equal names, the first folder's), the
# last value set winning, as systemd-sysctl applies them; then what the
# package's unit runs, if it ships one.
sysctl_dirs=(/etc/sysctl.d /run/sysctl.d /usr/local/lib/sysctl.d /usr/lib/sysctl.d /lib/sysctl.d)
boot_rmem_max() {
  local name dir file value unit command names=()
  for dir in "${sysctl_dirs[@]}"; do
    for file in "$dir"/*.conf; do
      [ ! -e "$file" ] || names+=("${file##*/}")
    done
  done
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    for dir in "${sysctl_dirs[@]}"; do
      [ -e "$dir/$name" ] || continue
      value=$(sed -n 's/^[[:space:]]*net\.core\.rmem_max[[:space:]]*=[[:space:]]*\([0-9][0-9]*\)[[:space:]]*$/\1/p' \
        "$dir/$name" | tail -n 1)
      [ -z "$value" ] || echo "$value" >"$rmem_max"
      break
    done
  done < <(printf '%s\n' "${names[@]}" | LC_ALL=C sort -u)
  for unit in /lib/systemd/system/$package-rmem-max.service /usr/lib/systemd/system/$package-rmem-max.service; do
    [ -f "$unit" ] || continue
    command=$(sed -n 's/^ExecStart=//p' "$unit")
    $command
    break
  done
}

# Boots from Debian's default with $1 as the only other setting; the value
# must then be $2.
check_boot() { # description expected
  echo "$rmem_debian" >"$rmem_max"
  boot_rmem_max
  [ "$(cat "$rmem_max")" = "$2" ] ||
    fail "at boot with $1, net.core.rmem_max is $(cat "$rmem_max"), not $2"
}

check_gone() {
  local path
  for path in "$@"; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after ${step:-removal}"; fi
  done
}

# --- 1. install --------------------------------------------------------------
apt_get install --no-install-recommends "$deb"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
timeout 120 appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
check_capabilities install
check_access "install, answer by default" "root $access_group 750" "root $access_group 750 $helper"
check_rmem_raised install
echo "Installed $version: only the helper can bind port $port, and only root and $access_group may run it; rmem_max raised"

# --- an ordinary user outside the group cannot run the helper; a member gets
# a socket that cannot send, from a helper that ends without capabilities ---
if getent passwd "$member" >/dev/null; then fail "the user $member exists already"; fi
useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
  --gid nogroup --groups "$access_group" "$member"
member_created=yes
check_port_514 nobody "$refused_to_run" install
check_port_514 member "$granted_514" install
echo "Port $port: refused to nobody, granted to $member: $granted_514"

for other in 53 80 513 515; do
  for request in "" "tcp 0.0.0.0" "tcp ::" "udp ::"; do
    # shellcheck disable=SC2086 # the request's words are meant to split
    got=$(as_member "$rundir/probe/ask" "$helper" "$other" $request || true)
    [ "$got" = "refused 13 exit 77" ] ||
      fail "as $member, the helper answered '$got' for port $other ${request:-udp 0.0.0.0}"
  done
done
check_port_514 member "refused 99 exit 77" install udp 2001:db8::1
check_port_514 member "refused 99 exit 77" install tcp 2001:db8::1
check_port_514 member "refused 22 exit 64" install raw 0.0.0.0
check_port_514 member "refused 22 exit 64" install sctp ::
check_port_514 member "refused 22 exit 64" install udp ::ffff:127.0.0.1
check_port_514 member "refused 22 exit 64" install tcp ::1%lo
check_port_514 member "$granted_514" install udp ::
check_port_514 member "$granted_514_tcp" install tcp 0.0.0.0
check_port_514 member "$granted_514_tcp" install tcp ::
echo "As $member the helper refuses ports 53, 80, 513 and 515 over UDP and TCP (EACCES, exit 77), an address not on this machine (EADDRNOTAVAIL, exit 77), other transports, IPv4-mapped addresses and scope ids (EINVAL, exit 64); TCP sockets it hands over cannot connect out"

# --- as a member: the program receives, holds no capability, and what a user
# slips into it through GTK and Qt cannot bind port 53 ------------------------
home=$rundir/home
mkdir -p "$home" && chown "$member" "$home" && chmod 700 "$home"
report=$home/probe-report
setsid runuser -u "$member" -- env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" \
  QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 QT_DEBUG_PLUGINS=1 \
  QT_PLUGIN_PATH="$rundir/probe" QT_STYLE_OVERRIDE=bindprobe \
  GTK_MODULES="$rundir/probe/libbindprobe-gtk.so" BIND_PROBE_REPORT="$report" \
  timeout 600 xvfb-run -a -s "-nolisten tcp" "$program" >"$rundir/output" 2>&1 &
group=$!

if ! wait_for 60 program_bound; then
  cat "$rundir/output" >&2
  fail "the program has not bound UDP port $port within 60 s"
fi
pid=$(program_pid)
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "port $port is held by another program"
user=$(id -u "$member")
uids=$(status_field "$pid" Uid)
[ "$uids" = "$user $user $user $user" ] || fail "the program runs with user ids $uids"
for set in CapPrm CapEff CapAmb; do
  [ "$(status_field "$pid" "$set")" = "$no_caps" ] ||
    fail "the program's $set is $(status_field "$pid" "$set"), not empty"
done
grep -Eq '/libqgtk3\.so"? loaded library|loaded library "[^"]*/libqgtk3\.so"' "$rundir/output" ||
  fail "Qt did not load the GTK platform theme"
echo "Program $pid runs as $member (user ids $uids) with no capability, GTK theme loaded"

rb=$(skmem_field rb)
[ "$rb" = "$rb_granted" ] || fail "receive buffer rb=$rb, not $rb_granted (8 MiB granted)"

# Stopped, the program cannot read: the datagrams must wait in its socket's
# queue. Continued, it must drain that queue, and the kernel must count no drop.
kill -STOP "$pid"
for i in 1 2 3; do
  logger -n 127.0.0.1 -P "$port" -d --rfc3164 -t package-stage -p user.notice \
    "Paketprobe $i: Empfang als Mitglied der Gruppe $access_group"
done
wait_for 10 datagrams_queued || fail "the datagrams did not reach the socket"
queued=$(skmem_field r)
kill -CONT "$pid"
wait_for 10 queue_drained || fail "the program did not read its datagrams"
[ "$(skmem_field d)" = 0 ] || fail "the socket dropped datagrams"
echo "Received: $queued bytes queued while stopped, read after continuing, no drop, rb=$rb"

probes_reported() { [ "$(grep -c ': port 53 ' "$report" 2>/dev/null)" = 2 ]; }
wait_for 10 probes_reported || {
  cat "$rundir/output" >&2
  fail "the probe library was not loaded both through GTK_MODULES and QT_PLUGIN_PATH: $(cat "$report" 2>/dev/null)"
}
! grep -q BOUND "$report" || fail "a library loaded into the program bound port 53: $(cat "$report")"
echo "Loaded through GTK_MODULES and QT_PLUGIN_PATH, the probe could not bind port 53:"
sed 's/^/  /' "$report"

stop_group
wait_for 15 program_ended "$pid" || fail "the program did not end"

# --- 2. install the same version again ---------------------------------------
apt_get install --reinstall --no-install-recommends "$deb"
check_capabilities reinstall
check_access reinstall "root $access_group 750" "root $access_group 750 $helper"
echo "Reinstalled $version: capabilities and access unchanged"

# --- net.core.rmem_max: raised, and never lowered from a higher value ---------
echo "net.core.rmem_max = $((2 * rmem_wanted))" >"$sysctl_early"
check_boot "$sysctl_early setting 16 MiB" $((2 * rmem_wanted))
rm "$sysctl_early"
echo "net.core.rmem_max = $((3 * rmem_wanted / 2))" >"$sysctl_late"
check_boot "$sysctl_late setting 12 MiB" $((3 * rmem_wanted / 2))
rm "$sysctl_late"
check_boot "no other setting" "$rmem_wanted"
echo $((4 * rmem_wanted)) >"$rmem_max"
dpkg-reconfigure -f noninteractive "$package"
[ "$(cat "$rmem_max")" = $((4 * rmem_wanted)) ] ||
  fail "postinst lowered net.core.rmem_max from 32 MiB set on the running system to $(cat "$rmem_max")"
echo "$rmem_debian" >"$rmem_max"
mkdir -p "$rundir/in-chroot"
printf '#!/bin/sh\nexit 0\n' >"$rundir/in-chroot/ischroot"
chmod 755 "$rundir/in-chroot/ischroot"
PATH="$rundir/in-chroot:$PATH" dpkg-reconfigure -f noninteractive "$package"
[ "$(cat "$rmem_max")" = "$rmem_debian" ] ||
  fail "postinst changed net.core.rmem_max to $(cat "$rmem_max") although ischroot says it runs in a chroot"
echo "net.core.rmem_max: at boot 16 MiB of a file sorting early and 12 MiB of one sorting late stay, 8 MiB otherwise; postinst keeps 32 MiB and, under ischroot, Debian's default"

# --- both answers through dpkg-reconfigure ---------------------------------------
answer true
dpkg-reconfigure -f noninteractive "$package"
check_capabilities "answer yes"
check_access "answer yes" "root root 755" ""
check_port_514 nobody "$granted_514" "answer yes"
check_port_514 nobody "$granted_514" "answer yes" udp ::
check_port_514 nobody "$granted_514_tcp" "answer yes" tcp 0.0.0.0
check_port_514 nobody "$granted_514_tcp" "answer yes" tcp ::
echo "Answered yes: every user may run the helper (0755, no statoverride), for UDP and TCP on IPv4 and IPv6"

# --- as nobody, now allowed: the program receives over TCP and over IPv6 -------
nobody_home=$rundir/nobody
mkdir -p "$nobody_home" && chown nobody "$nobody_home" && chmod 700 "$nobody_home"
setsid runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$nobody_home" \
  XDG_RUNTIME_DIR="$nobody_home" QT_QPA_PLATFORM=offscreen \
  timeout 600 "$program" >"$rundir/output-nobody" 2>&1 &
group=$!
bound_everywhere() {
  [ -n "$(socket_pid -4)" ] && [ -n "$(socket_pid -6)" ] &&
    [ -n "$(tcp_listener_pid -4)" ] && [ -n "$(tcp_listener_pid -6)" ]
}
if ! wait_for 60 bound_everywhere; then
  cat "$rundir/output-nobody" >&2
  fail "as nobody, the program has not bound UDP and TCP port $port on IPv4 and IPv6 within 60 s:
$(ss -Hutlanp "sport = :$port")"
fi
pid=$(program_pid)
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "port $port is held by another program"
for holder in "$(socket_pid -6)" "$(tcp_listener_pid -4)" "$(tcp_listener_pid -6)"; do
  [ "$holder" = "$pid" ] || fail "a socket on port $port is held by process $holder, not the program $pid"
done
user=$(id -u nobody)
[ "$(status_field "$pid" Uid)" = "$user $user $user $user" ] ||
  fail "the program runs with user ids $(status_field "$pid" Uid), not nobody's"
for set in CapPrm CapEff CapAmb; do
  [ "$(status_field "$pid" "$set")" = "$no_caps" ] ||
    fail "the program's $set is $(status_field "$pid" "$set"), not empty"
done

# Stopped, the program cannot read: the TCP message must wait in its
# connection and the IPv6 datagram in its socket. Continued, it must read
# both, and close the connection that logger closed.
kill -STOP "$pid"
logger -T -n 127.0.0.1 -P "$port" -t package-stage -p user.notice \
  "Paketprobe TCP: Empfang als nobody über 127.0.0.1"
logger -d -n ::1 -P "$port" -t package-stage -p user.notice \
  "Paketprobe IPv6: Empfang als nobody über ::1"
wait_for 10 tcp_bytes_queued || fail "the TCP message did not reach the program's connection"
wait_for 10 datagrams_queued -6 || fail "the IPv6 datagram did not reach the program's socket"
kill -CONT "$pid"
wait_for 10 tcp_connections_closed ||
  fail "the program did not read and close the TCP connection: $(tcp_connections)"
wait_for 10 queue_drained -6 || fail "the program did not read its IPv6 datagram"
[ "$(skmem_field d -6)" = 0 ] || fail "the IPv6 socket dropped datagrams"
echo "As nobody the program $pid received a logger message over TCP on 127.0.0.1 and one over UDP on ::1"
stop_group
wait_for 15 program_ended "$pid" || fail "the program did not end"

answer false
dpkg-reconfigure -f noninteractive "$package"
check_capabilities "answer no"
check_access "answer no" "root $access_group 750" "root $access_group 750 $helper"
check_port_514 nobody "$refused_to_run" "answer no"
check_port_514 member "$granted_514" "answer no"
echo "Answered no: only root and $access_group may run the helper again"

# --- an administrator restricts the helper to a group ------------------------
if ! getent group "$override_group" >/dev/null; then
  groupadd --system "$override_group"
  group_created=yes
fi
dpkg-statoverride --remove "$helper"
dpkg-statoverride --update --add root "$override_group" 0750 "$helper"
answer true
dpkg-reconfigure -f noninteractive "$package"
check_capabilities "statoverride and dpkg-reconfigure"
check_access "statoverride and answer yes" "root $override_group 750" \
  "root $override_group 750 $helper"
check_port_514 nobody "$refused_to_run" "the administrator's statoverride"
echo "Restricted to group $override_group: kept although the answer is yes; nobody may not run the helper"

# --- 3. upgrade to a higher version ------------------------------------------
apt_get install --no-install-recommends "$higher"
[ "$(dpkg-query -W -f='${Version}' "$package")" = "$higher_version" ] || fail "upgrade to $higher_version"
check_capabilities "upgrade to $higher_version"
[ "$(stat -c '%U %G %a' "$helper")" = "root $override_group 750" ] ||
  fail "the statoverride did not survive the upgrade: $(stat -c '%U %G %a' "$helper")"
check_rmem_raised upgrade
echo "Upgraded to $higher_version: statoverride and capability kept"

# --- 4. dpkg-reconfigure -------------------------------------------------------
dpkg-reconfigure -f noninteractive "$package"
check_capabilities dpkg-reconfigure
dpkg-statoverride --remove "$helper"
answer false
dpkg-reconfigure -f noninteractive "$package"
check_capabilities "removed statoverride, answer no"
check_access "removed statoverride, answer no" "root $access_group 750" \
  "root $access_group 750 $helper"
echo "dpkg-reconfigure: capability kept; without the administrator's statoverride the answer holds again"

# --- 5. remove, 6. purge -------------------------------------------------------
apt_get remove "$package"
step=remove check_gone "$program" "$helper"
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q config-files ||
  fail "after remove, dpkg does not keep $package's configuration"
echo "Removed: program and helper gone"

apt_get purge "$package"
! package_known || fail "dpkg still knows $package"
step=purge check_gone "${new_paths[@]}" "$old_dropin" "$state"
[ -z "$(dpkg-statoverride --list "$helper" || true)" ] || fail "purge left the statoverride"
getent group "$access_group" >/dev/null || fail "purge removed the group $access_group"
[ "$(cat "$rmem_max")" = "$rmem_debian" ] ||
  fail "net.core.rmem_max is $(cat "$rmem_max") after purge, was $rmem_debian"
echo "Purged: no file and no statoverride left, group $access_group kept, net.core.rmem_max back to $rmem_debian"

# --- 7. install with the answer preseeded ------------------------------------------
answer true
apt_get install --no-install-recommends "$deb"
check_capabilities "preseeded install"
check_access "preseeded install, answer yes" "root root 755" ""
check_port_514 nobody "$granted_514" "preseeded install"
apt_get purge "$package"
! package_known || fail "dpkg still knows $package"
echo "Installed with yes preseeded: every user may run the helper; purged again"
echo "Package stage passed."
