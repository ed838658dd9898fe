#!/usr/bin/env bash
# norv-tunnel with cap_net_admin, run by another user (nobody), takes the
# core only from root's own places: every way the caller could name one
# (option, environment, the user's settings file, PATH) is refused without
# running it; a core at a root-owned place runs; one below a group-writable
# folder is refused. The trusted places are shown to the extension through
# a private mount namespace; the host's folders and network are never changed.
#   privileged_extension_test.sh NORV_TUNNEL TUNNEL_TOOL LIBRARY_DIR FAKE_CORE
set -euo pipefail
tunnel=$1 tool=$2 libraries=$3 core=$4
source "$(dirname "${BASH_SOURCE[0]}")/namespace_test_lib.sh"

if [ "${5:-}" = --inside ]; then
  # In private mount and network namespaces: /usr/local/bin shows the folder
  # given, and nothing the extension does reaches the machine's network.
  ip link set lo up
  mount --make-rprivate /
  mount --bind "$6" /usr/local/bin
  shift 6
  exec "$@"
fi

[ "$(id -u)" = 0 ] || skip "needs root to give a file capability and to act as another user"
need_commands setcap getcap setpriv unshare mount ip

begin_namespace_test
chmod 755 "$work"

mkdir -p "$work/bin" "$work/lib" "$work/user/run" "$work/user/path" "$work/user/.config/norv-vpn"
cp "$tunnel" "$work/bin/norv-tunnel"
if ! setcap cap_net_admin+ep "$work/bin/norv-tunnel" 2>/dev/null \
   || ! getcap "$work/bin/norv-tunnel" | grep -q cap_net_admin; then
  skip "this file system keeps no file capabilities"
fi
cp "$tool" "$work/lib/tunnel_tool"
cp "$libraries"/*.so* "$work/lib/"
chmod -R a+rX "$work/bin" "$work/lib"

# The caller's would-be core leaves a marker when it runs.
evil="$work/user/evil.sh"
printf '#!/bin/sh\ntouch %s/marker\nexec sleep 30\n' "$work/user" >"$evil"
chmod 755 "$evil"
cp "$evil" "$work/user/path/xray"
printf 'core=%s\n' "$evil" >"$work/user/.config/norv-vpn/norv-tunnel.conf"
chown -R 65534:65534 "$work/user"
chmod 700 "$work/user" "$work/user/run"

port=$((20000 + RANDOM % 20000))
configuration="{\"inbounds\":[],\"outbounds\":[{\"tag\":\"direct\",\"protocol\":\"freedom\"}],\"metrics\":{\"listen\":\"127.0.0.1:$port\"}}"
options=$(printf '{"options":{"configJson":%s}}' "$(printf '%s' "$configuration" | sed 's/"/\\"/g; s/^/"/; s/$/"/')")
socket="$work/user/run/norv-vpn/privileged.test.sock"
failures=0

as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i HOME="$work/user" XDG_RUNTIME_DIR="$work/user/run" "$@"
}
request() { as_nobody LD_LIBRARY_PATH="$work/lib" "$work/lib/tunnel_tool" request "$socket" "$@"; }

# Starts the extension as nobody (extra environment, then its options) in the
# mount namespace where /usr/local/bin is $trusted, asks it to start, and
# keeps the reply to the start in $reply.
trusted="$work/empty"
mkdir -p "$trusted"
attempt() {
  local variables=$1
  shift
  rm -f "$work/user/marker" "$socket"
  unshare -m -n "$0" "$tunnel" "$tool" "$libraries" "$core" --inside "$trusted" \
    setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i HOME="$work/user" XDG_RUNTIME_DIR="$work/user/run" $variables \
    "$work/bin/norv-tunnel" --identifier privileged.test "$@" >/dev/null 2>&1 &
  extension_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  reply=$(request start "$options" || true)
}

check() {
  local name=$1 reply=$2 expected=$3
  if ! grep -q -- "$expected" <<<"$reply"; then
    echo "FAIL $name: expected \"$expected\" in: $reply"
    failures=$((failures + 1))
  elif [ -e "$work/user/marker" ]; then
    echo "FAIL $name: the caller's program ran"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

finish_extension() {
  request stop >/dev/null 2>&1 || true
  for _ in $(seq 100); do kill -0 "$extension_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$extension_pid" 2>/dev/null || true
  wait "$extension_pid" 2>/dev/null || true
  extension_pid=
}

refused="No proxy core is installed at /usr/local/bin/xray"
[ -e /usr/bin/xray ] && refused="/usr/local/bin/xray"

attempt "" --core "$evil";                        check "--core option" "$reply" "$refused"; finish_extension
attempt "NORV_TUNNEL_CORE=$evil";                 check "NORV_TUNNEL_CORE" "$reply" "$refused"; finish_extension
attempt "";                                       check "the user's settings file" "$reply" "$refused"; finish_extension
attempt "PATH=$work/user/path:/usr/bin:/bin";     check "PATH" "$reply" "$refused"; finish_extension

# A core at a root-owned place runs.
trusted="$work/trusted"
mkdir -p "$trusted"
cp "$core" "$trusted/xray"
touch "$trusted/geoip.dat" "$trusted/geosite.dat"
chmod 755 "$trusted"
attempt "" --core "$evil"
check "trusted core starts" "$reply" '"result":null'
connected=
for _ in $(seq 100); do
  if request hello | grep -q '"status":3'; then connected=yes; break; fi
  sleep 0.1
done
if [ -z "$connected" ]; then echo "FAIL trusted core: never connected"; failures=$((failures + 1)); fi
finish_extension

# The same core below a folder its group may write is refused.
chmod 775 "$trusted"
attempt ""
check "group-writable folder" "$reply" "/usr/local/bin is writable by its group"
finish_extension

exit $((failures > 0))
