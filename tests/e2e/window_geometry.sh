#!/usr/bin/env bash
# Starts Norv_VPN on its own Xvfb display and reads the main window's geometry
# from the X server: 420 x 760, titled "Norv VPN", minimum 360 x 600.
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

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

info=""
for _ in $(seq 200); do
  info=$(xwininfo -display "$display" -name "Norv VPN" 2>/dev/null || true)
  if grep -q "Map State: IsViewable" <<<"$info"; then break; fi
  sleep 0.1
done

fail() { echo "FAIL: $*"; echo "--- xwininfo"; echo "$info"; echo "--- app output"; cat "$work/app.log"; exit 1; }
grep -q "Map State: IsViewable" <<<"$info" || fail "no visible window titled Norv VPN"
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
