#!/bin/sh
# Fails when a norv-tunnel, fake_core or relay_core from this build is still running,
# naming each one and ending it by its id.
bin_dir=$1
left=0
for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    case "$exe" in
        "$bin_dir/norv-tunnel" | "$bin_dir/fake_core" | "$bin_dir/relay_core") ;;
        *) continue ;;
    esac
    pid=${proc#/proc/}
    echo "left running: $pid $(tr '\0' ' ' < "$proc/cmdline")"
    kill -9 "$pid" 2>/dev/null
    left=1
done
exit $left
