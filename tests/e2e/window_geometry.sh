#!/usr/bin/env bash
# Starts Norv_VPN on its own Xvfb display and reads the main window from the
# X server: 420 x 760, titled "Norv VPN", minimum 360 x 600, with the
# launcher's WM_CLASS and an icon; a second launch hands its startup id over;
# a moved and resized window opens there again after a restart.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"
app="$1"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  stop "$app_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

isolate_user_dirs "$work"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

info=""
fail() { echo "FAIL: $*"; echo "--- xwininfo"; echo "$info"; echo "--- app output"; cat "$work/app.log"; exit 1; }

start_app() {
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$app" >>"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 200); do
    info=$(xwininfo -display "$display" -name "Norv VPN" 2>/dev/null || true)
    if grep -q "Map State: IsViewable" <<<"$info"; then break; fi
    sleep 0.1
  done
  grep -q "Map State: IsViewable" <<<"$info" || fail "no visible window titled Norv VPN"
}

start_app
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$width" = 420 ] && [ "$height" = 760 ] || fail "window is ${width}x${height}, expected 420x760"
hints=$(xprop -display "$display" -name "Norv VPN" WM_NORMAL_HINTS)
grep -q "program specified minimum size: 360 by 600" <<<"$hints" || fail "minimum size hint missing: $hints"
# Qt keeps an unmapped helper window with the same name; count the shown ones.
shown=0
for id in $(xwininfo -display "$display" -root -tree | awk '/"Norv VPN"/ {print $1}'); do
  xwininfo -display "$display" -id "$id" | grep -q "Map State: IsViewable" && shown=$((shown + 1))
done
[ "$shown" = 1 ] || fail "expected one shown window, found $shown"
echo "window 420x760, minimum 360x600"

id=$(awk '/Window id:/ {print $4}' <<<"$info")
wm_class=$(xprop -display "$display" -id "$id" WM_CLASS)
grep -q '"com.norvvpn.NorvVPN"' <<<"$wm_class" || fail "WM_CLASS does not name the desktop entry: $wm_class"
icon=""
for _ in $(seq 50); do
  icon=$(xprop -display "$display" -id "$id" _NET_WM_ICON 2>/dev/null | head -c 4000 || true)
  grep -q "Icon (16 x 16)" <<<"$icon" && break
  sleep 0.1
done
grep -q "Icon (16 x 16)" <<<"$icon" || fail "no _NET_WM_ICON"
echo "WM_CLASS and icon set"

# A second launch hands its startup id to the window and leaves.
DISPLAY="$display" QT_QPA_PLATFORM=xcb DESKTOP_STARTUP_ID="norv-test_TIME4242" "$app" >>"$work/app.log" 2>&1 ||
  fail "the second launch failed"
startup=""
for _ in $(seq 50); do
  startup=$(xprop -display "$display" -id "$id" _NET_STARTUP_ID 2>/dev/null || true)
  grep -q "norv-test_TIME4242" <<<"$startup" && break
  sleep 0.1
done
grep -q "norv-test_TIME4242" <<<"$startup" || fail "the startup id was not handed over: $startup"
echo "second launch handed over its startup id"

# Moved and resized, then restarted: it opens where it was left.
DISPLAY="$display" xdotool windowmove "$id" 100 80 windowsize "$id" 500 820
# The placement is written once the window settles.
for _ in $(seq 100); do
  grep -qF 'width\":500' "$XDG_DATA_HOME/norv-vpn/norv_store.json" 2>/dev/null && break
  sleep 0.1
done
stop "$app_pid"
start_app
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
[ "$x,$y,$width,$height" = "100,80,500,820" ] || fail "restarted at ${x},${y} ${width}x${height}, expected 100,80 500x820"
echo "placement restored after a restart"
