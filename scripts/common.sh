# Shared by scripts/run and scripts/test: set up, configure and build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${NORV_BUILD_DIR:-$root/build/dev}"
# Extra configure arguments (scripts/test --sanitize sets the flags).
norv_configure_args=()

norv_build() {
  "$root/scripts/setup"
  export NORV_FONT_CACHE="${NORV_FONT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/norv-vpn}"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${NORV_BUILD_TYPE:-RelWithDebInfo}" \
    ${norv_configure_args[@]+"${norv_configure_args[@]}"} >/dev/null
  cmake --build "$build_dir" "$@"
}
