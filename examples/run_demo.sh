#!/usr/bin/env bash
# run_demo.sh BUILD [WORK]
# Starts the printer emulator on pseudo-terminals, runs pos_demo against it in a fresh folder
# (WORK, which must not exist yet; a new folder under /tmp by default) with its own
# configuration, then gives a short account of the day (what pos_demo read from the printer and
# any step that failed), the files the day left, the checks on them (the EAD lines of the day's
# tax files with the demo's public key among them) and where the day log and the frame log are,
# and ends with one line that says whether the demo passed. The raw logs stay in their files.
# Exits 1 when a step of pos_demo failed, a file it should have made is missing or a check fails.
# A folder made under /tmp is removed when the demo passes and kept when it fails; a WORK given
# is always kept.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
if [ -n "${2:-}" ]; then
    mkdir "$2"
    WORK="$(cd "$2" && pwd)"
    KEEP=1
else
    WORK="$(mktemp -d /tmp/tavro-demo-XXXXXX)"
    KEEP=""
fi
PASSED=""
mkdir -p "$WORK/DataFiles" "$WORK/printer" "$WORK/keys"
# CAT52 on: after the reduction Z the library writes the day's COTEPE file from its sales journal.
# EAD on: the data-file job signs the COTEPE file and the mirror it writes. No EMAIL section: the
# post-reduction job logs that mail is off.
# A demo key pair for the EAD signature of generated files (and of the printer's key block). Real
# installations put their own keys in place; the library never carries one.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$WORK/keys/ead_privada.pem" 2>/dev/null
openssl pkey -in "$WORK/keys/ead_privada.pem" -pubout -out "$WORK/keys/ead_publica.pem"
chmod 600 "$WORK/keys/ead_privada.pem"
cat >"$WORK/InterfaceTavro.xml" <<XML
<?xml version="1.0"?>
<TAVRO>
  <FISCAL>
    <Version>100</Version>
    <CAT52>1</CAT52>
    <EAD>1</EAD>
    <Log>1</Log>
    <Path>$WORK/DataFiles/</Path>
    <EAD_ChavePrivada>$WORK/keys/ead_privada.pem</EAD_ChavePrivada>
    <EAD_ChavePublica>$WORK/keys/ead_publica.pem</EAD_ChavePublica>
    <DS_ChavePrivada>$WORK/keys/ead_privada.pem</DS_ChavePrivada>
  </FISCAL>
</TAVRO>
XML

"$BUILD/tools/emulator/tavro-emulator" --device-dir "$WORK/printer/dev" --com 1 \
    --usb "$WORK/printer/dev/usb-printer" --state "$WORK/printer/printer.state" \
    --log "$WORK/printer/frames.log" --ready-file "$WORK/printer/ready" >"$WORK/printer/emulator.out" 2>&1 &
EMULATOR=$!
finish() {
    kill $EMULATOR 2>/dev/null || true
    wait $EMULATOR 2>/dev/null || true
    if [ -n "$PASSED" ] && [ -z "$KEEP" ]; then rm -rf "$WORK"; fi
}
trap finish EXIT
for _ in $(seq 1 100); do
    [ -f "$WORK/printer/ready" ] && break
    kill -0 $EMULATOR 2>/dev/null || { cat "$WORK/printer/emulator.out"; exit 1; }
    sleep 0.05
done

export TAVRO_DEVICE_DIR="$WORK/printer/dev"
export TAVRO_USB_DEVICE="$WORK/printer/dev/usb-printer"
export TAVRO_REGISTRY_FILE="$WORK/InterfaceTavro.reg"
cd "$WORK"
status=0
"$BUILD/examples/pos_demo" 1 >"$WORK/pos_demo.out" 2>&1 || status=$?

# What the day did: pos_demo's headings and what it read from the printer, and any step that did
# not return 0; the steps that did are in its full output.
echo "== the business day (every step: $WORK/pos_demo.out)"
grep -v -E -e '-> 0$' "$WORK/pos_demo.out" | sed -e 's/^\([A-Z]\)/ \1/' || true
steps="$(grep -c -E -e '-> -?[0-9]+$' "$WORK/pos_demo.out" || true)"
failed="$(grep -E -e '-> -?[0-9]+$' "$WORK/pos_demo.out" | grep -c -v -E -e '-> 0$' || true)"

# One file of each kind the day should have left, found by its name's pattern below a folder.
missing=0
expect_file() {
    local what="$1" folder="$2" pattern="$3" found
    found="$(find "$folder" -type f -name "$pattern" -print -quit)"
    if [ -n "$found" ]; then
        printf '  ok       %-40s %s\n' "$what" "${found#"$WORK"/}"
    else
        printf '  MISSING  %-40s %s\n' "$what" "$pattern"
        missing=$((missing + 1))
    fi
}

echo
echo "== the files the day left"
expect_file "sales journal's COTEPE file" "$WORK/DataFiles" 'TV0*.*'
expect_file "last reduction's data" "$WORK/DataFiles" LReductionData.dat
expect_file "sales journal's archive" "$WORK/DataFiles" 'TVDAT*.zip'
expect_file "post-reduction job's outcome" "$WORK/DataFiles" temp_ctp.log
for suffix in _CTP.txt _PAF.txt _SIN.txt _SPED.txt _.xml _ESP.txt; do
    expect_file "data-file job's $suffix" "$WORK/pos_demo_files" "day_files$suffix"
done
expect_file "fiscal memory image" "$WORK/pos_demo_files" fiscal_memory.bin
expect_file "detail-tape memory image" "$WORK/pos_demo_files" detail_tape.bin

echo
echo "== checks"
checks_failed=0
check() {
    local what="$1"
    shift
    if "$@" >/dev/null 2>&1; then
        printf '  ok       %s\n' "$what"
    else
        printf '  FAILED   %s\n' "$what"
        checks_failed=$((checks_failed + 1))
    fi
}
check "the post-reduction job made the journal's COTEPE file" \
    bash -c 'grep -q "ARQUIVO COTEPE GERADO COM SUCESSO" "$(find "$1" -name temp_ctp.log -print -quit)"' \
    _ "$WORK/DataFiles"
check "the sales journal was archived whole, not as faulty" \
    bash -c '! find "$1" -name "TVDAT_ERRO*" | grep -q .' _ "$WORK/DataFiles"
check "EAD line of day_files_CTP.txt and day_files_ESP.txt (openssl, public key)" \
    bash -c 'cd "$1" && "$2/ead_check.sh" keys/ead_publica.pem pos_demo_files/day_files_CTP.txt pos_demo_files/day_files_ESP.txt' \
    _ "$WORK" "$HERE"
check "EAD line of day_files_CTP.txt (the library's own check)" \
    grep -q -E 'TAVRO_Verificar_Assinatura_Digital\(1, "pos_demo_files/day_files_CTP.txt"\) +-> 0$' "$WORK/pos_demo.out"

[ "$status" -eq 0 ] && [ "$missing" -eq 0 ] && [ "$checks_failed" -eq 0 ] && PASSED=1
echo
echo "== where it all is"
if [ -n "$PASSED" ] && [ -z "$KEEP" ]; then
    echo "  nowhere: $WORK is removed, as the demo passed (./run demo FOLDER keeps the day in FOLDER)"
else
    echo "  day log      $(ls "$WORK"/DataFiles/tvlog_*.txt 2>/dev/null | head -n 1)"
    echo "  frame log    $WORK/printer/frames.log (what the emulated printer received and sent)"
    echo "  day's files  $WORK/pos_demo_files"
    echo "  everything   $WORK (kept)"
fi
echo
if [ -n "$PASSED" ]; then
    echo "run_demo: PASSED: $steps steps returned 0, every file is there, every check passed"
    exit 0
fi
echo "run_demo: FAILED: pos_demo ended with $status ($failed of $steps steps failed)," \
    "$missing file(s) missing, $checks_failed check(s) failed"
exit 1
