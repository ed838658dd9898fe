# Sourced by the tests that build network namespaces of their own: skipping
# with a reason, and one cleanup for what a test starts, which also runs when
# a timeout or an interrupt ends the test.

skip() { echo "skipped: $*"; exit 77; }

need_commands() {
  local command
  for command in "$@"; do command -v "$command" >/dev/null || skip "needs $command"; done
}

# A work folder ($work); the extension the test starts goes in $extension_pid,
# its namespaces are made with add_namespace, and anything else the test
# leaves it removes in its own clean_up_more.
begin_namespace_test() {
  work=$(mktemp -d)
  extension_pid=
  namespaces=()
  trap end_namespace_test EXIT
  trap 'exit 1' INT TERM HUP
}

add_namespace() {
  ip netns add "$1" 2>/dev/null || skip "cannot make network namespaces here"
  namespaces+=("$1")
}

end_namespace_test() {
  [ -z "$extension_pid" ] || kill -9 "$extension_pid" 2>/dev/null || true
  local namespace pid
  for namespace in "${namespaces[@]}"; do
    for pid in $(ip netns pids "$namespace" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
  done
  # Processes killed in a namespace let go of it a moment later.
  [ ${#namespaces[@]} -eq 0 ] || sleep 0.2
  for namespace in "${namespaces[@]}"; do ip netns del "$namespace" 2>/dev/null || true; done
  if declare -F clean_up_more >/dev/null; then clean_up_more || true; fi
  rm -rf "$work"
  true
}
