#!/usr/bin/env bash
# Runs a Windows program under Wine in a given prefix, quietly; the emulator CTest puts before
# the Windows test programs:  wine_run.sh <prefix> <program.exe> [args...]
# The program's output goes through a file: Wine's own background processes, which a first
# program starts, inherit its output and would otherwise keep the caller's pipe open for good.
set -uo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# Neither the .NET nor the HTML engine of Wine is wanted, nor offered for download.
export WINEDLLOVERRIDES="mscoree,mshtml="
out="$(mktemp)"
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit "$rc"
