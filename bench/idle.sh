#!/usr/bin/env bash
# What a door waiting at a prompt costs: CPU time and wake-ups over a quiet
# stretch, read from /proc while the door sits at its first question.
# Usage: bench/idle.sh [seconds] [binary]
set -euo pipefail
secs=${1:-10}
bin=$(realpath "${2:-build/plumhall}")
top=$(cd "$(dirname "$0")/.." && pwd)
sock=idle-bench-$$
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
    "cd $work && KESTREL=$top/example/KESTREL.INI exec $bin"
sleep 2
pid=$(tmux -L "$sock" list-panes -F '#{pane_pid}')
# Nanoseconds on the processor, from the scheduler's own accounting.
read_cpu() { awk '{print $1}' "/proc/$pid/schedstat"; }
read_wakes() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
cpu0=$(read_cpu); wake0=$(read_wakes)
sleep "$secs"
cpu1=$(read_cpu); wake1=$(read_wakes)
echo "waited ${secs} s at a prompt"
echo "cpu: $(awk -v n=$((cpu1 - cpu0)) 'BEGIN {printf "%.3f", n / 1e6}') ms"
echo "wake-ups: $(( wake1 - wake0 )) ($(awk -v w=$((wake1 - wake0)) -v s="$secs" 'BEGIN {printf "%.1f", w / s}') a second)"
