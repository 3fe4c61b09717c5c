#!/usr/bin/env bash
# Makes doc/screenshot.png, the picture of the window that the README and the
# AppStream metadata show: builds the program, starts it on a virtual X
# display receiving on port 514, sends it a few typical messages with logger
# and captures the window. As in the package, only the bind helper's copy gets
# the capability to bind port 514, so the window runs as the calling user.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

bash scripts/deps.sh
missing=()
for pkg in imagemagick libcap2-bin bsdutils iproute2; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

helper=$root/build/screenshot/bind-helper-with-capability
cmake -S . -B build/screenshot -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSYSLOG_BUILD_TESTS=OFF -DSYSLOG_BUILD_BENCH=OFF -DSYSLOG_BIND_HELPER="$helper"
cmake --build build/screenshot -j "$(nproc)" --target SyslogServer bind_helper
program=$root/build/screenshot/venkaro-syslog-server
cp build/screenshot/app/SyslogServer "$program"
cp build/screenshot/bindhelper/bind-helper "$helper"
"${as_root[@]}" setcap cap_net_bind_service=+ep "$helper"

if [ -n "$(ss -Huan 'sport = :514')" ]; then
  echo "UDP port 514 is taken by another program; stop it first:" >&2
  ss -Huanp 'sport = :514' >&2
  exit 1
fi

output=$root/doc/screenshot.png
caption="Venkaro's Simple Syslog Client"
# The program starts with the German regional settings, as its users have them.
# shellcheck disable=SC2016 # the inner script expands its own arguments
QT_QPA_PLATFORM=xcb LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 xvfb-run -a -s "-screen 0 1200x420x24 -nolisten tcp" \
  bash -c '
    set -euo pipefail
    # Qt itself reads -geometry (for the first window); the program reads nothing.
    "$1" -geometry 1180x400+0+0 &
    program=$!
    trap "kill $program" EXIT
    for _ in $(seq 100); do
      [ -n "$(ss -Huan "sport = :514")" ] && break
      sleep 0.1
    done
    send() { logger -n 127.0.0.1 -P 514 -d --rfc3164 -p "$1" -t "$2" "$3"; }
    send auth.info "sshd[2143]" "Accepted publickey for admin from 192.168.10.23 port 52114 ssh2"
    send daemon.notice "systemd[1]" "Started Daily apt upgrade and clean activities."
    send cron.info "CRON[3310]" "(root) CMD (cd / && run-parts --report /etc/cron.hourly)"
    send daemon.warning "NetworkManager[733]" "<warn> device (eth1): link disconnected"
    send daemon.info "NetworkManager[733]" "<info> device (eth1): carrier: link connected"
    send mail.info "postfix/smtpd[4120]" "connect from mail.example.org[198.51.100.7]"
    send auth.warning "sshd[2201]" "Failed password for invalid user test from 203.0.113.54 port 40022 ssh2"
    send daemon.err "dhcpd[812]" "DHCPDISCOVER from 00:1a:2b:3c:4d:5e via eth1: network 10.0.5.0/24: no free leases"
    send local0.crit "backup[5012]" "Backup to nas01 failed: connection timed out"
    send daemon.info "ntpd[644]" "Listen normally on 5 eth1 10.0.5.1:123"
    sleep 1
    import -window "$2" "$3"
  ' screenshot "$program" "$caption" "$output"
echo "Wrote $output"
