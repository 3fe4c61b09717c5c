#!/usr/bin/env bash
# Makes the pictures of the window that the README, the user's guide and the
# AppStream metadata show: builds the program, starts it on a virtual X
# display receiving on port 514, sends it messages and captures the window,
# steered like a user with the keyboard and mouse:
#   doc/screenshot.png            the list with a few typical messages;
#   doc/screenshot-details.png    the detail pane on an RFC 5424 message;
#   doc/screenshot-statistik.png  the page "Statistik" during half a minute of
#                                 traffic from several hosts.
# As in the package, only the bind helper's copy gets the capability to bind
# port 514, so the window runs as the calling user.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Everything below until the build runs on the virtual display, started by
# this script itself: on-display PROGRAM CAPTION DOC-FOLDER.
server=127.0.0.1
port=514

send3164() { # PRI HOST TAG TEXT, stamped now as RFC 3164 has it (English month)
  printf '<%s>%s %s %s: %s' "$1" "$(LC_ALL=C date '+%b %e %H:%M:%S')" "$2" "$3" "$4" \
    >"/dev/udp/$server/$port"
}

typical_messages() {
  send() { logger -n "$server" -P "$port" -d --rfc3164 -p "$1" -t "$2" "$3"; }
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
}

# A backup job's report with two SD-ELEMENTs, local4.notice.
structured_message() {
  local stamp
  stamp=$(date '+%Y-%m-%dT%H:%M:%S.%3N%:z')
  printf '<165>1 %s nas01.example.org backupd 5012 JOBEND %s%s %s' "$stamp" \
    '[job@32473 name="nightly-nas01" target="nas01:/volume1/backup" files="18422" bytes="7340032000" seconds="2472"]' \
    '[origin ip="10.0.5.20" software="backupd" swVersion="2.4.1"]' \
    'Backup "nightly-nas01" finished: 18422 files, 6.8 GiB in 41 min' >"/dev/udp/$server/$port"
}

# What a small network sends: PRI|HOST|TAG|TEXT. Repeated lines are the busy
# senders; warnings, errors and a critical message are rare.
usual=(
  "190|web01|nginx|10.0.5.31 - - \"GET /api/v1/orders?page=2 HTTP/1.1\" 200 5120"
  "190|web01|nginx|10.0.5.44 - - \"GET /static/app.js HTTP/1.1\" 304 0"
  "190|web01|nginx|10.0.5.17 - - \"POST /api/v1/cart HTTP/1.1\" 201 412"
  "190|web02|nginx|10.0.5.52 - - \"GET /api/v1/products HTTP/1.1\" 200 18734"
  "190|web02|nginx|10.0.5.31 - - \"GET /login HTTP/1.1\" 200 2260"
  "6|fw01|kernel|[UFW BLOCK] IN=eth0 OUT= SRC=203.0.113.54 DST=10.0.5.1 PROTO=TCP SPT=40022 DPT=23"
  "6|fw01|kernel|[UFW BLOCK] IN=eth0 OUT= SRC=198.51.100.99 DST=10.0.5.1 PROTO=UDP SPT=5353 DPT=161"
  "134|db01|postgres[1201]|checkpoint complete: wrote 312 buffers (1.9%)"
  "134|db01|postgres[1201]|connection authorized: user=shop database=orders"
  "22|mail01|postfix/smtpd[4120]|connect from mail.example.org[198.51.100.7]"
  "22|mail01|postfix/qmgr[977]|4F2A81C0A3: from=<news@example.com>, size=18211, nrcpt=1 (queue active)"
  "29|nas01|smbd[2210]|session opened for user backup"
  "189|switch-core|LINK|%LINK-5-UPDOWN: Interface Gi1/0/12, changed state to up"
  "30|ap-lager|hostapd|wlan0: STA 3c:22:fb:11:0a:7e IEEE 802.11: associated"
  "54|printer-2og|lpd[318]|job 1184 completed (3 pages)"
  "135|db01|postgres[1310]|autovacuum: processing database \"orders\""
)
unusual=(
  "188|web01|nginx|upstream response time 2.814s exceeds 2s for /api/v1/search"
  "4|fw01|kernel|nf_conntrack: table 80% full, dropping packet"
  "28|nas01|smartd[680]|Device: /dev/sdc [SAT], 2 Currently unreadable (pending) sectors"
  "28|ap-lager|hostapd|wlan0: STA 3c:22:fb:11:0a:7e deauthenticated due to inactivity"
  "131|db01|postgres[1201]|ERROR: deadlock detected"
  "19|mail01|postfix/smtp[4188]|connect to mx.example.net[192.0.2.25]:25: Connection timed out"
  "27|web02|php-fpm[801]|[pool www] server reached pm.max_children setting (20)"
)

# Messages per second: a quiet start, two bursts, a quiet end (34 s in all).
rates=(3 5 8 12 18 24 20 15 11 8 6 5 6 9 14 22 33 46 40 29 19 12 8 6 5 7 10 15 21 26 18 12 8 6)

stream() {
  local start second count line pri host tag text now wait_us
  RANDOM=24 # the same stream on every run
  start=${EPOCHREALTIME//[!0-9]/} # microseconds, whatever the decimal sign
  for second in "${!rates[@]}"; do
    for ((count = 0; count < rates[second]; ++count)); do
      if ((RANDOM % 100 < 8)); then
        line=${unusual[RANDOM % ${#unusual[@]}]}
      else
        line=${usual[RANDOM % ${#usual[@]}]}
      fi
      IFS='|' read -r pri host tag text <<<"$line"
      send3164 "$pri" "$host" "$tag" "$text"
    done
    if ((second == 17)); then
      send3164 26 nas01 "mdadm[612]" "DegradedArray event detected on md device /dev/md0"
    fi
    now=${EPOCHREALTIME//[!0-9]/}
    wait_us=$((start + (second + 1) * 1000000 - now))
    if ((wait_us > 0)); then
      sleep "$((wait_us / 1000000)).$(printf '%06d' $((wait_us % 1000000)))"
    fi
  done
}

on_display() {
  local program=$1 caption=$2 doc=$3 window=""
  # Qt itself reads -geometry (for the first window); the program reads nothing.
  "$program" -geometry 1180x400+0+0 &
  local pid=$!
  # shellcheck disable=SC2064 # the id is known now
  trap "kill $pid" EXIT
  for _ in $(seq 100); do
    [ -n "$(ss -Huan "sport = :$port")" ] && [ -n "$window" ] && break
    window=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -n1 || true)
    sleep 0.1
  done
  [ -n "$window" ] || { echo "The window did not appear." >&2; return 1; }

  typical_messages
  sleep 1
  import -window "$window" "$doc/screenshot.png"

  # Taller, so that the pane's tables show some of their rows.
  xdotool windowsize "$window" 1180 900
  xdotool windowfocus --sync "$window"
  structured_message
  sleep 1
  # A click into the list, End for the newest row (the one just sent), F3.
  xdotool mousemove --window "$window" 300 120 click 1
  xdotool key End F3
  sleep 1
  import -window "$window" "$doc/screenshot-details.png"

  # The page fills 1180x700 without empty space under its tables.
  xdotool key F3 ctrl+Tab ctrl+Tab
  xdotool windowsize "$window" 1180 700
  stream &
  local streamer=$!
  sleep $((${#rates[@]} - 3))
  import -window "$window" "$doc/screenshot-statistik.png"
  wait "$streamer"
}

if [ "${1-}" = on-display ]; then
  shift
  on_display "$@"
  exit
fi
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

caption="Venkaro's Simple Syslog Client"
# The program starts with the German regional settings, as its users have them.
QT_QPA_PLATFORM=xcb LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 \
  timeout --kill-after=10 180 xvfb-run -a -s "-screen 0 1200x920x24 -nolisten tcp" \
  bash "$root/scripts/screenshot.sh" on-display "$program" "$caption" "$root/doc"
echo "Wrote doc/screenshot.png, doc/screenshot-details.png, doc/screenshot-statistik.png"
