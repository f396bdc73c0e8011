#!/usr/bin/env bash
# Draws doc/title.png, the title screen as a caller sees it, from the door's
# own output: the example caller on standard input and output, whose line
# is closed once the first screen is out, and Debian's ansilove to draw
# the bytes in the code page 437 font.
# Usage: doc/title-picture.sh [binary]   (from the top of the tree)
set -euo pipefail
bin=$(realpath "${1:-build-release/plumhall}")
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/remote"
cp "$top/example/remote/DOOR.SYS" "$work/remote/"
# The example's configuration, its paths taken from the scratch directory
# and without a session log.
sed -e 's#^NODE1=.*#NODE1=remote/DOOR.SYS#' -e '/^SESSION LOG=/d' "$top/example/remote/KESTREL.INI" \
    >"$work/remote/KESTREL.INI"
(cd "$work" && (sleep 3) | "$bin" INI=remote/KESTREL.INI FX=OFF >title.ans 2>/dev/null) || true
ansilove -q -c 80 -o "$top/doc/title.png" "$work/title.ans"
echo "doc/title.png from $(wc -c <"$work/title.ans") bytes of the door's output"
