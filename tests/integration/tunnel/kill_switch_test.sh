#!/usr/bin/env bash
# The kill switch in a world of two network namespaces: a client with an
# uplink and a server beyond its router. With the switch on, nothing reaches
# the server outside the tunnel after the core dies or the extension is
# killed, until the user disconnects (or runs --unblock); with it off, the
# core's death gives the uplink back.
#   kill_switch_test.sh NORV_TUNNEL TUNNEL_TOOL FAKE_CORE
set -euo pipefail
tunnel=$1 tool=$2 core=$3
source "$(dirname "${BASH_SOURCE[0]}")/namespace_test_lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root for network namespaces"
need_commands ip nft python3 timeout
[ -c /dev/net/tun ] || skip "needs /dev/net/tun"

client="norv-ks-client-$$" server="norv-ks-server-$$"
begin_namespace_test
add_namespace "$client"
add_namespace "$server"
ip link add ks-up-$$ netns "$client" type veth peer name ks-down-$$ netns "$server"
in_client() { ip netns exec "$client" "$@"; }
in_server() { ip netns exec "$server" "$@"; }
in_client ip link set lo up
in_client ip addr add 192.168.78.2/24 dev ks-up-$$
in_client ip link set ks-up-$$ up
in_client ip route add default via 192.168.78.1
in_server ip link set lo up
in_server ip addr add 192.168.78.1/24 dev ks-down-$$
in_server ip addr add 203.0.113.10/32 dev lo
in_server ip link set ks-down-$$ up
in_server python3 -m http.server --bind 203.0.113.10 8080 --directory "$work" >/dev/null 2>&1 &
for _ in $(seq 50); do in_server bash -c 'exec 3<>/dev/tcp/203.0.113.10/8080' 2>/dev/null && break; sleep 0.1; done

export XDG_RUNTIME_DIR="$work/run" NORV_TUNNEL_CORE="$core"
unset NORV_TUNNEL_NETWORK
mkdir -p "$XDG_RUNTIME_DIR"
socket="$XDG_RUNTIME_DIR/norv-vpn/ks.test.sock"
configuration='{"inbounds":[{"tag":"tun-in","protocol":"tun","settings":{"name":"x","mtu":1500}}],"outbounds":[{"tag":"direct","protocol":"freedom"}],"metrics":{"listen":"127.0.0.1:10813"}}'
failures=0
report() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: $2, not $3"; failures=$((failures + 1)); fi; }
reaches() { if in_client timeout 3 bash -c 'exec 3<>/dev/tcp/203.0.113.10/8080' 2>/dev/null; then echo reached; else echo blocked; fi; }
blocking() { if in_client nft list table inet norv_vpn_block >/dev/null 2>&1; then echo table; else echo none; fi; }
status() { in_client "$tool" request "$socket" hello 2>/dev/null || true; }

# Starts the extension and a tunnel; extra environment for the core first.
connect() {
  local kill_switch=$1
  shift
  rm -f "$socket"
  # Not through a shell function: $! must be the extension itself.
  ip netns exec "$client" env "$@" "$tunnel" --identifier ks.test >/dev/null 2>&1 &
  extension_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  local options
  options=$(printf '{"options":{"configJson":"%s","killSwitch":%s}}' "${configuration//\"/\\\"}" "$kill_switch")
  in_client "$tool" request "$socket" start "$options" >/dev/null
  for _ in $(seq 100); do status | grep -q '"status":3' && return 0; sleep 0.1; done
  echo "FAIL never connected"; failures=$((failures + 1))
}
wait_gone() { for _ in $(seq 100); do kill -0 "$extension_pid" 2>/dev/null || break; sleep 0.1; done; }

report "the uplink works before" "$(reaches)" reached

# On: the core dies, the extension stays and blocks until the user disconnects.
connect true NORV_FAKE_CORE_FAIL_AFTER_MS=1500
for _ in $(seq 100); do status | grep -q '"status":1' && break; sleep 0.1; done
report "on, core died: the extension says it blocks" "$(status | grep -o '"blocking":true' || true)" '"blocking":true'
report "on, core died: nothing leaves" "$(reaches)" blocked
in_client "$tool" request "$socket" stop >/dev/null
wait_gone
report "on, disconnect: the table goes" "$(blocking)" none
report "on, disconnect: the uplink works" "$(reaches)" reached

# On: the extension is killed outright; the block is kernel state.
connect true
kill -9 "$extension_pid"
wait_gone
report "on, extension killed: the table stays" "$(blocking)" table
report "on, extension killed: nothing leaves" "$(reaches)" blocked
report "on, extension killed: --blocking tells the app" "$(in_client "$tunnel" --blocking)" '{"blocking":true}'
in_client "$tunnel" --unblock
report "--unblock ends it" "$(reaches)" reached
report "--blocking after --unblock" "$(in_client "$tunnel" --blocking)" '{"blocking":false}'

# A start after a crash adopts the block, or removes it when the switch is off.
connect true
kill -9 "$extension_pid"
wait_gone
connect false
report "a start with the switch off removes a killed run's block" "$(blocking)" none
in_client "$tool" request "$socket" stop >/dev/null
wait_gone

# Turned on, then off, while the tunnel runs (the app's "killSwitch" message).
connect false
switch_block() {
  local data
  data=$(printf 'killSwitch\n{"killSwitch":%s}' "$1" | base64 -w0)
  in_client "$tool" request "$socket" message "{\"data\":\"$data\"}" >/dev/null
}
switch_block true
report "turned on while connected: the table is there" "$(blocking)" table
switch_block false
report "turned off while connected: the table goes" "$(blocking)" none
in_client "$tool" request "$socket" stop >/dev/null
wait_gone

# Off: the core's death gives the uplink back.
connect false NORV_FAKE_CORE_FAIL_AFTER_MS=1500
wait_gone
report "off, core died: no table" "$(blocking)" none
report "off, core died: the uplink works" "$(reaches)" reached
extension_pid=

exit $((failures > 0))
