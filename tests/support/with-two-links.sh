#!/bin/sh
# with-two-links.sh <command> [<argument>...]
# Runs the command in a network namespace of its own that has two links,
# eth0 and eth1 (each one end of a pair of virtual interfaces), each with the
# link-local address fe80::1, and names them in SYSLOG_TEST_LINKS: so that a
# test can send from one address over two links. Nothing outside the
# namespace changes. An ordinary user gets the namespace inside a user
# namespace of their own. Where none can be made (user namespaces refused, no
# veth), exits with 77, which ctest reports as skipped; with CI=true, where
# nothing may be skipped, with 1.
cannot() {
  echo "with-two-links.sh: cannot run: $1" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
command -v unshare >/dev/null 2>&1 || cannot "no unshare (util-linux)"
command -v ip >/dev/null 2>&1 || cannot "no ip (iproute2)"
unshare -rn true 2>/dev/null || cannot "no network namespace of its own"
if [ -z "${SYSLOG_TEST_LINKS_MADE:-}" ]; then
  SYSLOG_TEST_LINKS_MADE=1 exec unshare -rn sh "$0" "$@"
fi
ip link set lo up || cannot "no loopback link"
for i in 0 1; do
  ip link add "eth$i" type veth peer name "peer$i" 2>/dev/null || cannot "no veth links"
  ip link set "peer$i" up && ip link set "eth$i" up || cannot "links stay down"
  ip -6 addr add fe80::1/64 dev "eth$i" nodad || cannot "no IPv6 on the links"
done
unset SYSLOG_TEST_LINKS_MADE
export SYSLOG_TEST_LINKS="eth0 eth1"
exec "$@"
