#!/usr/bin/env bash
# The tunnel carries the machine's traffic. A small world of two network
# namespaces: "internet" (an HTTP and a DNS server that answer with the
# address they see, and the relay peer with its TUN device), and "client"
# (an uplink on a local network whose resolver is served from the internet
# side, norv-tunnel and relay_core). relay_core carries whole IP packets
# inside UDP to the peer, so the servers see the client's tunnel address
# when a packet went through the tunnel and its uplink address otherwise.
# nftables counters on the client's uplink tell what left outside the tunnel.
# Nothing outside the two namespaces is changed, except the client's
# resolv.conf in /etc/netns, which is removed afterwards.
#   traffic_test.sh NORV_TUNNEL TUNNEL_TOOL RELAY_CORE TRAFFIC_WORLD_PY
set -uo pipefail
tunnel=$1 tool=$2 core=$3 world=$4
source "$(dirname "${BASH_SOURCE[0]}")/namespace_test_lib.sh"

[ "$(id -u)" = 0 ] || skip "needs root for network namespaces"
[ -c /dev/net/tun ] || skip "needs /dev/net/tun"
need_commands ip nft python3

suffix=$$
inet=norvt-inet-$suffix client=norvt-client-$suffix
made_netns_dir=
[ -d /etc/netns ] || made_netns_dir=yes
clean_up_more() {
  rm -rf "/etc/netns/$client"
  [ -n "$made_netns_dir" ] && rmdir /etc/netns 2>/dev/null
}
begin_namespace_test
add_namespace "$inet"
add_namespace "$client"
in_inet() { ip netns exec "$inet" "$@"; }
in_client() { ip netns exec "$client" "$@"; }
ip netns exec "$client" nft list tables >/dev/null 2>&1 || skip "nftables does not work here"

failures=0
check() { # name, then a command that succeeds when the check holds
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

# The world. The internet side holds the local network's gateway and its
# resolver (192.168.77.53), the servers and the relay peer.
relay=198.51.100.7 relay_port=7000 server=203.0.113.80 server6=2001:db8:80::80 resolver=192.168.77.53
ip -n "$inet" link set lo up
ip -n "$client" link set lo up
ip -n "$client" link add uplink type veth peer name isp netns "$inet"
ip -n "$inet" addr add 192.168.77.1/24 dev isp
ip -n "$inet" addr add "$resolver/24" dev isp
ip -n "$inet" addr add fd77:77::1/64 dev isp nodad
ip -n "$inet" link set isp up
for address in "$server/32" "$relay/32" "$server6/128"; do ip -n "$inet" addr add "$address" dev lo; done
ip -n "$client" addr add 192.168.77.2/24 dev uplink
ip -n "$client" addr add fd77:77::2/64 dev uplink nodad
ip -n "$client" link set uplink up
ip -n "$client" route add default via 192.168.77.1
ip -n "$client" -6 route add default via fd77:77::1
mkdir -p "/etc/netns/$client"
echo "nameserver $resolver" >"/etc/netns/$client/resolv.conf"

in_inet python3 "$world" serve-http "$server" "$server6" >/dev/null 2>&1 &
in_inet python3 "$world" serve-dns "$resolver" >/dev/null 2>&1 &
in_inet "$core" peer "$relay:$relay_port" relay0 >"$work/peer.log" 2>&1 &
for _ in $(seq 50); do ip -n "$inet" link show relay0 >/dev/null 2>&1 && break; sleep 0.1; done
ip -n "$inet" link set relay0 up

fetch() { in_client python3 "$world" fetch "$1" 2>/dev/null; }
resolve() { in_client python3 "$world" resolve "$resolver" example.com 2>/dev/null; }
seen=
for _ in $(seq 30); do seen=$(fetch "$server") && break; sleep 0.1; done
[ "$seen" = 192.168.77.2 ] || { echo "FAIL the world itself: the direct fetch saw \"$seen\""; exit 1; }

# What leaves through the uplink: the relay's UDP, and anything else
# (neighbour discovery aside); and relay UDP that re-entered the tunnel.
in_client nft -f - <<EOF
table inet norvtest {
  counter relay {}
  counter leak {}
  counter loop {}
  chain out {
    type filter hook postrouting priority 0;
    oifname "uplink" ip daddr $relay udp dport $relay_port counter name relay accept
    oifname "uplink" meta l4proto != ipv6-icmp counter name leak
    oifname "norv*" udp dport $relay_port counter name loop
  }
}
EOF
packets() { in_client nft list counter inet norvtest "$1" | awk '/packets/ { print $2 }'; }

# norv-tunnel and its requests.
metrics_port=10950
configuration() { # the configuration the app would hand over, with a log level to tell reloads apart
  cat <<EOF
{"log":{"loglevel":"$1"},
 "inbounds":[{"tag":"tun-in","protocol":"tun","settings":{"name":"xray0","mtu":1400}}],
 "outbounds":[
  {"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"$relay","port":$relay_port,"users":[{"id":"27d5a9b4-3e84-4c5e-9c39-0f7c0e3b8a11","encryption":"none"}]}]},
   "streamSettings":{"network":"tcp","sockopt":{"tcpFastOpen":true}}},
  {"tag":"direct","protocol":"freedom"},
  {"tag":"block","protocol":"blackhole"}],
 "metrics":{"listen":"127.0.0.1:$metrics_port"}}
EOF
}
json_string() { python3 -c 'import json, sys; print(json.dumps(sys.stdin.read()))'; }
socket="$work/run/norv-vpn/traffic.test.sock"
received="$work/received.json"
request() { in_client "$tool" request "$socket" "$@"; }
mkdir -p "$work/run"
chmod 700 "$work/run"

extension_pid=
start_extension() {
  rm -f "$socket"
  # The suite keeps extensions off the machine's routes; this one owns its namespace.
  # Not through in_client: $! must be the extension itself, for kill -9.
  ip netns exec "$client" env -u NORV_TUNNEL_NETWORK XDG_RUNTIME_DIR="$work/run" NORV_TUNNEL_CORE="$core" NORV_RELAY_CORE_RECEIVED="$received" \
    "$tunnel" --identifier traffic.test >>"$work/extension.log" 2>&1 &
  extension_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  request start "{\"options\":{\"configJson\":$(configuration warning | json_string)}}" >"$work/start.reply"
  local deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    request hello | grep -q '"status":3' && return 0
    sleep 0.1
  done
  echo "the extension never connected; its reply to start: $(cat "$work/start.reply")"
  return 1
}

# The device of ours and its addresses, after a start.
device= tunnel4= tunnel6=
learn_device() {
  device=$(in_client python3 -c 'import json, sys
print(next(i["settings"]["name"] for i in json.load(open(sys.argv[1]))["inbounds"] if i["protocol"] == "tun"))' "$received")
  tunnel4=$(ip -n "$client" -4 -o addr show dev "$device" | awk '{ sub("/.*", "", $4); print $4; exit }')
  tunnel6=$(ip -n "$client" -6 -o addr show dev "$device" scope global | awk '{ sub("/.*", "", $4); print $4; exit }')
  # The way back to the client's tunnel addresses goes through the relay.
  [ -n "$tunnel4" ] && ip -n "$inet" route replace "$tunnel4/32" dev relay0
  [ -n "$tunnel6" ] && ip -n "$inet" -6 route replace "$tunnel6/128" dev relay0
  true
}

ifindex() { ip -n "$client" -o link show dev "$device" | cut -d: -f1; }
core_running() {
  local pid
  for pid in $(ip netns pids "$client"); do
    [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$core")" ] && return 0
  done
  return 1
}
our_rules() { { ip -n "$client" -4 rule | sed 's/^/IPv4 /'; ip -n "$client" -6 rule | sed 's/^/IPv6 /'; } | grep -E '^IPv. 770[0-2]:'; }
our_routes() { { ip -n "$client" -4 route show table 7710; ip -n "$client" -6 route show table 7710; } 2>/dev/null; }
our_links() { ip -n "$client" -o link show | awk -F': ' '$2 ~ /^norv/ { print $2 }'; }

fetches_through_tunnel() { [ -n "$tunnel4" ] && [ "$(fetch "$server")" = "$tunnel4" ]; }
fetches_through_tunnel_soon() {
  for _ in $(seq 30); do fetches_through_tunnel && return 0; sleep 0.1; done
  return 1
}

stop_extension() {
  request stop >/dev/null 2>&1
  for _ in $(seq 100); do kill -0 "$extension_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$extension_pid" 2>/dev/null
  wait "$extension_pid" 2>/dev/null
  extension_pid=
}

nothing_of_ours_left() {
  local rules routes links
  rules=$(our_rules) routes=$(our_routes) links=$(our_links)
  [ -z "$rules$routes$links" ] && return 0
  echo "     left: rules [$rules] routes [$routes] links [$links]"
  return 1
}

# The configuration the core receives: our device in the tun inbound, the
# same mark on every outbound (what else the outbound had kept), and that
# mark is what the routing rule lets bypass the tunnel.
received_as_expected() {
  in_client python3 - "$received" "$device" "$(ip -n "$client" rule | grep '^7702:')" <<'EOF'
import json, re, sys
config, device, rule = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
marks = {o["tag"]: o.get("streamSettings", {}).get("sockopt", {}).get("mark") for o in config["outbounds"]}
problems = []
if not device.startswith("norv") or device == "xray0":
    problems.append("tun inbound name %r" % device)
if len(set(marks.values())) != 1 or None in marks.values():
    problems.append("marks %s" % marks)
if config["outbounds"][0]["streamSettings"]["sockopt"].get("tcpFastOpen") is not True:
    problems.append("the proxy outbound lost its own sockopt")
found = re.search(r"fwmark (0x[0-9a-f]+)", rule)
if not found or int(found.group(1), 16) != next(iter(marks.values())):
    problems.append("rule 7702 %r does not match the mark" % rule)
for problem in problems:
    print("     " + problem)
sys.exit(1 if problems else 0)
EOF
}

if ! start_extension; then
  echo "FAIL start"
  tail -n 20 "$work/extension.log"
  exit 1
fi
learn_device
echo "     device $device, tunnel addresses $tunnel4 $tunnel6"

check "the core got our device and the mark on every outbound" received_as_expected
check "the device is up with the configured MTU, an IPv4 and an IPv6 address" \
  eval 'ip -n "$client" link show dev "$device" | grep -q "mtu 1400 .*state \(UP\|UNKNOWN\)" && [ -n "$tunnel4" ] && [ -n "$tunnel6" ]'
check "an HTTP fetch reaches the server through the tunnel" fetches_through_tunnel
check "a query to the local network's resolver goes through the tunnel" \
  eval '[ -n "$tunnel4" ] && [ "$(resolve)" = "$tunnel4" ]'
answer6=$(fetch "$server6")
echo "     the IPv6 server saw: ${answer6:-nothing}"
check "an IPv6 connection does not leave through the uplink" \
  eval '[ "$(packets leak)" = 0 ] && { [ -z "$answer6" ] || [ "$answer6" = "$tunnel6" ]; }'
check "the relay's UDP leaves through the uplink, never through the tunnel" \
  eval '[ "$(packets relay)" -gt 0 ] && [ "$(packets loop)" = 0 ]'
check "nothing but the relay's UDP left through the uplink" eval '[ "$(packets leak)" = 0 ]'

index=$(ifindex)
rm -f "$received"
reload=$(printf 'reload\n%s' "$(configuration info)" | base64 -w0)
# Packets sent while the core restarts wait or are lost, never leave outside.
in_client python3 "$world" spray "$server" 3 &
spray_pid=$!
reply=$(request message "{\"data\":\"$reload\"}")
wait "$spray_pid"
check "a reload is accepted" eval 'grep -q "\"data\":\"\"" <<<"$reply" || { echo "     $reply"; false; }'
check "a reload restarts the core with the new configuration" \
  eval 'for _ in $(seq 50); do grep -q "\"info\"" "$received" 2>/dev/null && break; sleep 0.1; done; grep -q "\"info\"" "$received"'
check "a reload keeps the device" eval '[ "$(ifindex)" = "$index" ]'
check "the fetch works right after a reload, through the tunnel" fetches_through_tunnel_soon
check "nothing left through the uplink while the core restarted" eval '[ "$(packets leak)" = 0 ]'

stop_extension
check "stop leaves no rule, route or device of ours" nothing_of_ours_left
check "after stop the uplink carries the traffic directly" \
  eval '[ "$(fetch "$server")" = 192.168.77.2 ] && [ "$(resolve)" = 192.168.77.2 ]'

# A killed extension leaves its rules behind; meanwhile the machine moves to
# another resolver. The next start clears the old rules before adding its own.
if start_extension; then
  learn_device
  kill -9 "$extension_pid"
  wait "$extension_pid" 2>/dev/null
  for _ in $(seq 30); do core_running || break; sleep 0.1; done
  check "the core ends with its killed extension" eval '! core_running'
  left=$(our_rules)
  echo "nameserver 192.168.77.54" >"/etc/netns/$client/resolv.conf"
  if start_extension; then
    learn_device
    rules=$(our_rules)
    check "a start after kill -9 clears the leftovers first" eval '
      grep -q "to $resolver " <<<"$left" && ! grep -q "to $resolver " <<<"$rules" && grep -q "to 192.168.77.54 " <<<"$rules" &&
      [ -z "$(sort <<<"$rules" | uniq -d)" ] && [ "$(our_links)" = "$device" ] || { echo "     before: $left"; echo "     after: $rules"; false; }'
    check "the fetch goes through the tunnel after that start" fetches_through_tunnel_soon
    stop_extension
    check "stop after the recovery leaves nothing of ours" nothing_of_ours_left
  else
    echo "FAIL the start after kill -9"
    failures=$((failures + 1))
  fi
else
  echo "FAIL the second start"
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "--- extension log"
  tail -n 40 "$work/extension.log"
fi
exit $((failures > 0))
