#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the layout, that every installed program loads its libraries from the
# installed tree, the desktop entry and AppStream data, the icons, and that a
# link opened through the desktop entry reaches the running instance.
#   install_layout.sh BUILD_DIR CMAKE LIBDIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/e2e_helpers.sh"
build="$1" cmake="$2" libdir="$3"
app_id=com.norvvpn.NorvVPN

work=$(mktemp -d)
first_pid=""
cleanup() {
  stop "$first_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix dir"   # a blank in the path: the desktop entry must quote it
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }

# Layout.
for program in bin/Norv_VPN bin/norvctl libexec/norv-vpn/norv-tunnel; do
  [ -x "$prefix/$program" ] || fail "$program is missing or not executable"
done
for library in App corelink toolkit; do
  [ -f "$prefix/$libdir/norv-vpn/lib$library.so" ] || fail "lib$library.so is not in $libdir/norv-vpn"
done
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry"
[ -f "$metainfo" ] || fail "no AppStream metadata"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # PNG header: width and height are the big-endian words at bytes 16 and 20.
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "${size}px icon is ${width}x${height}"
done
# Nothing of the build tree comes along.
leftovers=$(find "$prefix" -name '*.a' -o -name '*_test' -o -name 'fake_core' -o -name '*.h' -o -name '*_instrumented')
[ -z "$leftovers" ] || fail "build-only files installed: $leftovers"
# The shipped program carries none of the test hooks (its instrumented twin does).
hooks=$(nm -C "$prefix/bin/Norv_VPN" | grep -cE 'norv::(UiAutomation|FrameReport)' || true)
[ "$hooks" = 0 ] || fail "Norv_VPN carries $hooks symbols of the test hooks"

# Each program resolves every library, ours from the installed tree only.
for program in "$prefix/bin/Norv_VPN" "$prefix/bin/norvctl" "$prefix/libexec/norv-vpn/norv-tunnel" \
               "$prefix/$libdir"/norv-vpn/*.so; do
  libraries=$(env -u LD_LIBRARY_PATH ldd "$program")
  ! grep -q "not found" <<<"$libraries" || fail "$program: $(grep 'not found' <<<"$libraries")"
  ! grep -q "$build" <<<"$libraries" || fail "$program loads from the build tree: $libraries"
done
loaded=$(ldd "$prefix/bin/Norv_VPN" | sed -n 's/^[[:space:]]*libApp\.so => \(.*\) (0x.*/\1/p')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$prefix/$libdir/norv-vpn/libApp.so")" ] ||
  fail "Norv_VPN loads libApp.so from '$loaded'"
# With a file capability the loader ignores \$ORIGIN: the extension must need
# none of our libraries.
! grep -qE "lib(App|corelink|toolkit)\.so" <<<"$(ldd "$prefix/libexec/norv-vpn/norv-tunnel")" ||
  fail "norv-tunnel links one of the private libraries"
! readelf -d "$prefix/libexec/norv-vpn/norv-tunnel" | grep -qE "R(UN)?PATH" || fail "norv-tunnel has a run path"

# The desktop entry and the AppStream data validate.
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "appstreamcli validate"; }
mime=$(sed -n 's/^MimeType=//p' "$desktop")
for scheme in norv tandravpn; do
  [[ ";$mime" == *";x-scheme-handler/$scheme;"* ]] || fail "MimeType lacks x-scheme-handler/$scheme: $mime"
done
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "Icon is not $app_id"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "\"$prefix/bin/Norv_VPN\" %u" ] || fail "Exec is: $exec_line"

# A link opened by the desktop: the entry's command with %u replaced starts a
# second process, which hands the link to the running instance and exits.
isolate_user_dirs "$work"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="norv.toolkit.links.debug=true"
mkdir -p "$HOME"

"$prefix/bin/Norv_VPN" >"$work/first.log" 2>&1 &
first_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/norv-vpn/app-links.sock" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/norv-vpn/app-links.sock" ] || { cat "$work/first.log"; fail "the first instance serves no link socket"; }

# vless://0b7c1d5e-7d39-4a55-9a0e-1f2d3c4b5a69@127.0.0.1:9?security=none&type=tcp#desktop-link, percent-encoded
link='norv://import?url=vless%3A%2F%2F0b7c1d5e-7d39-4a55-9a0e-1f2d3c4b5a69%40127.0.0.1%3A9%3Fsecurity%3Dnone%26type%3Dtcp%23desktop-link'
eval "set -- ${exec_line/\%u/\"\$link\"}"
timeout 20 "$@" >"$work/second.log" 2>&1 || { cat "$work/second.log"; fail "the second launch did not hand over and exit"; }

handed="handed over a norv link"
for _ in $(seq 100); do grep -q "$handed" "$work/first.log" && break; sleep 0.1; done
grep -q "$handed" "$work/first.log" || { cat "$work/first.log"; fail "the running instance did not get the link"; }
kill -0 "$first_pid" 2>/dev/null || fail "the first instance is gone"
echo "installed layout, desktop entry, AppStream data and link hand-over are right"
