#!/usr/bin/env bash
# While a tunnel runs, the core's loopback services (metrics, probe proxies)
# refuse every other user's connections; the owner's go through, and the
# rule goes with the tunnel. Runs in a network namespace of its own.
#   loopback_guard_test.sh NORV_TUNNEL TUNNEL_TOOL FAKE_CORE
set -euo pipefail
tunnel=$1 tool=$2 core=$3
source "$(dirname "${BASH_SOURCE[0]}")/namespace_test_lib.sh"

if [ "${4:-}" != --inside ]; then
  [ "$(id -u)" = 0 ] || skip "needs root for a network namespace and another user"
  need_commands unshare setpriv ip nft
  unshare -n true 2>/dev/null || skip "cannot make a network namespace here"
  exec unshare -n "$0" "$tunnel" "$tool" "$core" --inside
fi

ip link set lo up
nft list tables >/dev/null 2>&1 || skip "nftables does not work here"
begin_namespace_test
export XDG_RUNTIME_DIR="$work/run" NORV_TUNNEL_CORE="$core"
unset NORV_TUNNEL_NETWORK
mkdir -p "$XDG_RUNTIME_DIR"
socket="$XDG_RUNTIME_DIR/norv-vpn/guard.test.sock"
"$tunnel" --identifier guard.test >/dev/null 2>&1 &
extension_pid=$!
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done

configuration='{"inbounds":[{"tag":"probe-0","listen":"127.0.0.1","port":10900,"protocol":"http"}],"outbounds":[{"tag":"server-0","protocol":"freedom"}],"routing":{"rules":[{"inboundTag":["probe-0"],"outboundTag":"server-0"}]},"metrics":{"listen":"127.0.0.1:10813"}}'
options=$(printf '{"options":{"configJson":"%s"}}' "${configuration//\"/\\\"}")
"$tool" request "$socket" start "$options" >/dev/null
for _ in $(seq 100); do "$tool" request "$socket" hello | grep -q '"status":3' && break; sleep 0.1; done

failures=0
reaches() { "$@" bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; }
expect() {
  local name=$1 wanted=$2; shift 2
  local got=refused
  reaches "$@" && got=reached
  if [ "$got" = "$wanted" ]; then echo "ok   $name"; else echo "FAIL $name: $got"; failures=$((failures + 1)); fi
}
for port in 10813 10900; do
  expect "the owner reaches $port" reached env
  expect "another user is refused on $port" refused setpriv --reuid=65534 --regid=65534 --clear-groups
done

"$tool" request "$socket" stop >/dev/null
for _ in $(seq 100); do kill -0 "$extension_pid" 2>/dev/null || break; sleep 0.1; done
if nft list table inet norv_vpn_loopback >/dev/null 2>&1; then
  echo "FAIL the rule outlived the tunnel"; failures=$((failures + 1))
else
  echo "ok   the rule goes with the tunnel"
fi
exit $((failures > 0))
