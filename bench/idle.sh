#!/usr/bin/env bash
# What a door waiting at a prompt costs: CPU time and wake-ups over a quiet
# stretch, read from /proc while the door sits at its first question.
# Usage: bench/idle.sh [seconds] [binary] [local|caller]
#   local:  a local game on the sysop's terminal (the example KESTREL.INI).
#   caller: a board's caller on the door's standard input and output, with
#           the status bar, a time limit and the inactivity check running;
#           that check sends a silent caller back after five minutes, so a
#           stretch of this kind stays under 290 seconds.
set -euo pipefail
secs=${1:-10}
bin=$(realpath "${2:-build/plumhall}")
kind=${3:-local}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
# The tmux server's socket lies in the scratch directory and goes with it.
sock=$work/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

case "$kind" in
    local) ini=$top/example/KESTREL.INI ;;
    caller)
        if ((secs >= 290)); then
            echo "a caller's stretch must be under 290 s: the door sends a silent caller back at 301" >&2
            exit 2
        fi
        ini=$work/KESTREL.INI
        printf '%s\r\n' "BBS NAME=Idle Board" "BBS TYPE=SBBS" "NODES=1" "detect rip/ansi=OFF" \
            "NODE1=$work/door.sys" "NODE1 DEVICE=STDIO" >"$ini"
        # DOOR.SYS: a caller on COM1 at 38400 with an hour left.
        printf '%s\r\n' COM1: 38400 8 1 N Y N N Y "PAT CALLER" Town 555 555 pw 10 5 01/01/96 3600 60 GR 24 \
            >"$work/door.sys"
        ;;
    *) echo "the kind is local or caller" >&2; exit 2 ;;
esac

tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 "cd $work && KESTREL=$ini exec $bin"
sleep 2
# Where the door waits: the last line it drew.
at=$(tmux -S "$sock" capture-pane -p | awk 'NF {line = $0} END {print line}')
pid=$(tmux -S "$sock" list-panes -F '#{pane_pid}')
# Nanoseconds on the processor, from the scheduler's own accounting.
read_cpu() { awk '{print $1}' "/proc/$pid/schedstat"; }
read_wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
cpu0=$(read_cpu); wake0=$(read_wakes)
sleep "$secs"
cpu1=$(read_cpu); wake1=$(read_wakes)
wakes=$((wake1 - wake0))
echo "waited ${secs} s at a prompt ($kind): ${at}"
echo "cpu: $(awk -v n=$((cpu1 - cpu0)) 'BEGIN {printf "%.3f", n / 1e6}') ms"
echo "wake-ups: $wakes ($(awk -v w=$wakes -v s="$secs" 'BEGIN {printf "%.2f a second, %.1f a minute", w / s, 60 * w / s}'))"
