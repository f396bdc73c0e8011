#!/usr/bin/env bash
# What a board full of idle doors costs: many doors, each a caller on its
# own terminal's standard input and output (status bar, time limit and
# inactivity check running), all at their first question with nobody
# typing; their summed CPU over a quiet stretch, read from /proc, as a share
# of one core.
# Usage: bench/idle100.sh [doors] [seconds] [binary]   (100, 10, build/plumhall)
set -euo pipefail
doors=${1:-100}
secs=${2:-10}
bin=$(realpath "${3:-build/plumhall}")
work=$(mktemp -d)
# The tmux server's socket lies in the scratch directory and goes with it.
sock=$work/tmux.sock
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

ini=$work/KESTREL.INI
{
    printf '%s\r\n' "BBS NAME=Idle Board" "BBS TYPE=SBBS" "NODES=$doors" "detect rip/ansi=OFF"
    for ((n = 1; n <= doors; n++)); do printf '%s\r\n' "NODE$n=$work/door.sys" "NODE$n DEVICE=STDIO"; done
} >"$ini"
# DOOR.SYS: a caller on COM1 at 38400 with an hour left.
printf '%s\r\n' COM1: 38400 8 1 N Y N N Y "PAT CALLER" Town 555 555 pw 10 5 01/01/96 3600 60 GR 24 >"$work/door.sys"

tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -s idle "sleep 100000"
for ((n = 1; n <= doors; n++)); do
    tmux -S "$sock" new-window -d -t idle "cd $work && KESTREL=$ini exec $bin NODE=$n"
done
# Every door at its question, or the stretch would time their start.
for ((tries = 0; tries < 100; tries++)); do
    waiting=0
    for w in $(tmux -S "$sock" list-windows -t idle -F '#{window_index}'); do
        tmux -S "$sock" capture-pane -p -t "idle:$w" | grep -q 'Care For Instructions' && waiting=$((waiting + 1))
    done
    ((waiting >= doors)) && break
    sleep 0.2
done
if ((waiting < doors)); then
    echo "only $waiting of $doors doors reached their question" >&2
    exit 1
fi
sleep 1
pids=$(tmux -S "$sock" list-panes -s -t idle -F '#{pane_pid} #{pane_current_command}' | awk '$2 != "sleep" {print $1}')
# Nanoseconds on the processor and voluntary switches, summed over the doors.
read_cpu() { for p in $pids; do awk '{print $1}' "/proc/$p/schedstat"; done | awk '{s += $1} END {print s}'; }
read_wakes() { for p in $pids; do awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$p/status"; done | awk '{s += $1} END {print s}'; }
cpu0=$(read_cpu); wake0=$(read_wakes)
sleep "$secs"
cpu1=$(read_cpu); wake1=$(read_wakes)
echo "$(echo $pids | wc -w) doors idle at a prompt for ${secs} s:"
awk -v n=$((cpu1 - cpu0)) -v s="$secs" 'BEGIN {printf "cpu: %.3f ms in all, %.4f%% of one core\n", n / 1e6, 100 * n / (s * 1e9)}'
echo "wake-ups: $((wake1 - wake0)) in all"
