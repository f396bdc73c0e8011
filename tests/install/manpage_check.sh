#!/bin/sh
# The manual page formats without one warning: groff's own check, or man's
# as a sysop's man would run it. Usage: manpage_check.sh groff|man PAGE
set -u
tool="$1"
page="$2"
command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 1; }
case "$tool" in
    groff) said="$(groff -man -ww -z "$page" 2>&1)" ;;
    man) said="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)" ;;
    *) echo "unknown tool $tool"; exit 1 ;;
esac
status=$?
if [ "$status" -ne 0 ] || [ -n "$said" ]; then
    printf '%s said (status %s):\n%s\n' "$tool" "$status" "$said"
    exit 1
fi
