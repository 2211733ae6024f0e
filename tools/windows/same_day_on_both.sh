#!/usr/bin/env bash
# Plays the same scripted day (tests/windows/scripted_day.cpp) on the Linux library and on the
# 64-bit DLL under Wine, each against a fresh native emulator, and compares the files both leave
# in their data folders (compare_days.py: the same names, the same bytes, time stamps aside):
#   same_day_on_both.sh <tavro-emulator> <wine_run.sh> <prefix> <scripted_day.exe> <dll>
#                       <native tavro_scripted_day> <libInterfaceTavro.so>
# Linux keeps its settings in the registry stand-in file, Windows in the machine key; neither
# reads an XML file. A log of an other day waits in both data folders, for the day's first line
# to archive it into a ZIP, and one EAD key pair signs the tax files on both. Both keep the sales
# journal (CAT52) under one journal mask, which compare_days.py needs to check each side's seal.
# Both emulators' clocks stand at the same moment, so that what the printer dates (frames, the
# fiscal memory's records, the mirror, the tax files, the journal) is the same; the host's own
# time stamps differ and compare_days.py masks them.
set -euo pipefail
emulator="$1" wine_run="$2" prefix="$3" win_day="$4" dll="$5" linux_day="$6" so="$7"
here="$(cd "$(dirname "$0")" && pwd)"
port=7
work="$(mktemp -d)"
pid=""
stop_emulator() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=""
}
cleanup() {
    stop_emulator
    rm -f "$prefix/dosdevices/com$port"
    rm -rf "$work"
}
trap cleanup EXIT
moment="$(date +%s)"
# The journal's mask (JournalIntegrityMask), the same on both sides.
journal_mask=1032547698BADCFE0123456789ABCDEF0F1E2D3C
start_emulator() {
    local dir="$1"
    mkdir -p "$dir"
    "$emulator" --device-dir "$dir/dev" --com "$port" --state "$dir/printer.state" \
        --log "$dir/frames.log" --frozen-clock "$moment" >"$dir/emulator.out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [ -L "$dir/dev/COM$port" ] && return 0
        sleep 0.1
    done
    echo "the emulator did not publish COM$port" >&2
    cat "$dir/emulator.out" >&2
    return 1
}
# An other day's log, the same bytes and time on both sides.
old_day=01
[ "$(date +%d)" = 01 ] && old_day=02
put_old_log() {
    mkdir -p "$1"
    printf 'Log de um dia anterior\r\nlinha 2\r\n' >"$1/tvlog_$old_day.txt"
    touch -d '2026-01-01 10:00:00' "$1/tvlog_$old_day.txt"
}
# One EAD key pair for both days, in each data folder under the names the library looks for
# there: a raw RSA signature depends only on the key and the bytes, so the signed files compare
# equal as well.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$work/ead_privada.pem" 2>/dev/null
openssl pkey -in "$work/ead_privada.pem" -pubout -out "$work/ead_publica.pem"
put_keys() {
    cp "$work/ead_privada.pem" "$work/ead_publica.pem" "$1/"
}

linux_data="$work/linux/DataFiles"
put_old_log "$linux_data"
put_keys "$linux_data"
start_emulator "$work/linux/emulator"
mkdir -p "$work/linux/run" "$work/linux/config"
(cd "$work/linux/run" && TAVRO_DEVICE_DIR="$work/linux/emulator/dev" TAVRO_USB_DEVICE="$work/no-usb" \
    TAVRO_REGISTRY_FILE="$work/linux/InterfaceTavro.reg" XDG_CONFIG_HOME="$work/linux/config" \
    "$linux_day" "$so" "$port" "$linux_data" "$journal_mask")
stop_emulator

win_data="$prefix/drive_c/Tavro/InterfaceTavro/DataFiles"
rm -rf "$prefix/drive_c/Tavro"
put_old_log "$win_data"
put_keys "$win_data"
start_emulator "$work/windows/emulator"
ln -sfn "$(readlink -f "$work/windows/emulator/dev/COM$port")" "$prefix/dosdevices/com$port"
mkdir -p "$work/windows/run"
(cd "$work/windows/run" && "$wine_run" "$prefix" "$win_day" "$dll" "$port" 'C:\Tavro\InterfaceTavro\DataFiles' "$journal_mask")
stop_emulator

[ -n "${TAVRO_KEEP_DAYS:-}" ] && cp -r "$linux_data" "$TAVRO_KEEP_DAYS/linux" && cp -r "$win_data" "$TAVRO_KEEP_DAYS/windows"
python3 "$here/compare_days.py" "$linux_data" "$win_data" "$linux_data/" 'C:\Tavro\InterfaceTavro\DataFiles\' \
    "$journal_mask"
