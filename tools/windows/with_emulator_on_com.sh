#!/usr/bin/env bash
# Runs a Windows test program under Wine against the native printer emulator:
#   with_emulator_on_com.sh <tavro-emulator> <wine_run.sh> <prefix> <program.exe> <dll> [args...]
# The emulator publishes COM<n> as a pseudo-terminal; "$WINEPREFIX/dosdevices/com<n>" is linked
# to it, so that the DLL opens "\\.\COM<n>" through the Windows serial API. The program is given
# the DLL, the port number, the emulator's folder (its frames.log) and the further arguments.
set -euo pipefail
emulator="$1" wine_run="$2" prefix="$3" program="$4" dll="$5"
shift 5
port=7
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -f "$prefix/dosdevices/com$port"
    rm -rf "$work"
}
trap cleanup EXIT
"$emulator" --device-dir "$work/dev" --com "$port" --state "$work/printer.state" \
    --log "$work/frames.log" >"$work/emulator.out" 2>&1 &
pid=$!
for _ in $(seq 100); do
    [ -L "$work/dev/COM$port" ] && break
    sleep 0.1
done
[ -L "$work/dev/COM$port" ] || { echo "the emulator did not publish COM$port" >&2; cat "$work/emulator.out" >&2; exit 1; }
ln -sfn "$(readlink -f "$work/dev/COM$port")" "$prefix/dosdevices/com$port"
if ! "$wine_run" "$prefix" "$program" "$dll" "$port" "$work" "$@"; then
    echo "--- emulator frames" >&2
    tail -n 20 "$work/frames.log" >&2 || true
    grep -h REFUSED "$work/frames.log" "$work/emulator.out" >&2 || true
    exit 1
fi
