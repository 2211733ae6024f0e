#!/usr/bin/env bash
# data_files_example_check.sh BUILD_DIR
# Runs examples/data_files (the header's example of the file job) against the emulator: the
# printer holds a day of coupons (--fill-mfd), the example asks for that day's files, and the
# files must be there with the day's documents in them. Then a refused request: a day the
# calendar does not have returns 1 with its parameter-error word (0201) and writes nothing.
set -euo pipefail
build="$1"
work="$build/data_files_example"
rm -rf "$work"
mkdir -p "$work/DataFiles" "$work/printer"
fail() { echo "data_files example: $*" >&2; exit 1; }

"$build/tools/emulator/tavro-emulator" --device-dir "$work/printer/dev" --com 1 \
    --state "$work/printer/printer.state" --fill-mfd 4 \
    --ready-file "$work/printer/ready" >"$work/printer/emulator.out" 2>&1 &
emulator=$!
trap 'kill $emulator 2>/dev/null || true; wait $emulator 2>/dev/null || true' EXIT
for _ in $(seq 1 400); do
    [ -f "$work/printer/ready" ] && break
    kill -0 $emulator 2>/dev/null || { cat "$work/printer/emulator.out"; fail "the emulator ended"; }
    sleep 0.05
done
[ -f "$work/printer/ready" ] || fail "the emulator is not ready"

printf '<?xml version="1.0"?>\n<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>%s/</Path></FISCAL></TAVRO>\n' \
    "$work/DataFiles" >"$work/InterfaceTavro.xml"
export TAVRO_DEVICE_DIR="$work/printer/dev"
export TAVRO_REGISTRY_FILE="$work/InterfaceTavro.reg"
cd "$work"
day="$(date +%d%m%Y)"

"$build/examples/data_files" 1 "$day" "$work/day" >"$work/out.txt" 2>&1 ||
    { cat "$work/out.txt"; fail "the example failed for $day"; }
for suffix in _ESP.txt _CTP.txt _SIN.txt; do
    [ -s "$work/day$suffix" ] || fail "day$suffix is missing or empty"
done
# The mirror holds the day's coupons, each under its COO heading, and the COTEPE file names the
# printer (E01) and holds one coupon record (E14) for each coupon of the mirror.
coupons="$(grep -a -c 'CUPOM FISCAL' "$work/day_ESP.txt" || true)"
[ "$coupons" -gt 0 ] || fail "the mirror holds no coupon"
grep -a -q '^E01' "$work/day_CTP.txt" || fail "the COTEPE file has no E01 record"
e14="$(grep -a -c '^E14' "$work/day_CTP.txt" || true)"
[ "$e14" -eq "$coupons" ] || fail "$coupons coupons in the mirror, $e14 in the COTEPE file"
grep -a -q '^10' "$work/day_SIN.txt" && grep -a -q '^90' "$work/day_SIN.txt" ||
    fail "the SINTEGRA file lacks its records 10 and 90"

# A day the calendar does not have: refused before the printer is asked, with word 0201.
set +e
"$build/examples/data_files" 1 32132026 "$work/bad" >"$work/bad.txt" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || fail "a bad date gave $status"
grep -q 'parameter-error word 0201' "$work/bad.txt" || { cat "$work/bad.txt"; fail "no word 0201"; }
[ ! -e "$work/bad_ESP.txt" ] || fail "a refused request wrote a file"
echo "data_files example: the day's files and a refusal as the header says"
