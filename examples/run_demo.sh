#!/usr/bin/env bash
# run_demo.sh BUILD [WORK]
# Starts the printer emulator on pseudo-terminals, runs pos_demo against it in a fresh folder
# (WORK, which must not exist yet; a new folder under /tmp by default) with its own
# configuration, then shows the day log and the frames the printer saw, lists the files the
# library made and checks the EAD lines of the day's tax files with the demo's public key.
# Exits 1 when a step of pos_demo failed, a file it should have made is missing or a signature
# does not check.
set -euo pipefail
BUILD="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
if [ -n "${2:-}" ]; then
    WORK="$2"
    mkdir "$WORK"
else
    WORK="$(mktemp -d /tmp/tavro-demo-XXXXXX)"
fi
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
trap 'kill $EMULATOR 2>/dev/null || true; wait $EMULATOR 2>/dev/null || true' EXIT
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
"$BUILD/examples/pos_demo" 1 || status=1

echo
echo "== day log ($WORK/DataFiles)"
cat "$WORK"/DataFiles/tvlog_*.txt
echo
echo "== frames the printer received and sent ($WORK/printer/frames.log)"
head -n 20 "$WORK/printer/frames.log"
echo
echo "== what the post-reduction job logged"
# (the frames it exchanged with the printer left out)
grep -a -v -E '^[[:space:]]+[0-9]{3}: |  LL[IO]$' "$WORK"/DataFiles/tvlog_*.txt |
    sed -n '/INICIO DA FUN/,/ENVIO DE EMAIL/p' | iconv -f ISO-8859-1 -t UTF-8
echo
echo "== files the library made below $WORK/DataFiles"
(cd "$WORK/DataFiles" && find . -type f -printf '%10s  %P\n' | sort -k 2)

# One file of each kind the day should have left, found by its name's pattern below a folder.
expect_file() {
    local what="$1" folder="$2" pattern="$3" found
    found="$(find "$folder" -type f -name "$pattern" -print -quit)"
    if [ -n "$found" ]; then
        printf '  ok       %-40s %s\n' "$what" "${found#"$WORK"/}"
    else
        printf '  MISSING  %-40s %s\n' "$what" "$pattern"
        status=1
    fi
}

echo
echo "== the files the day should have left"
expect_file "sales journal's COTEPE file" "$WORK/DataFiles" 'TV0*.*'
expect_file "last reduction's data" "$WORK/DataFiles" LReductionData.dat
expect_file "sales journal's archive" "$WORK/DataFiles" 'TVDAT*.zip'
expect_file "post-reduction job's outcome" "$WORK/DataFiles" temp_ctp.log
for suffix in _CTP.txt _PAF.txt _SIN.txt _SPED.txt _.xml _ESP.txt; do
    expect_file "data-file job's $suffix" "$WORK" "day_files$suffix"
done

echo
echo "== EAD lines of the data-file job's signed files, checked with openssl"
(cd "$WORK" && "$HERE/ead_check.sh" keys/ead_publica.pem day_files_CTP.txt day_files_ESP.txt) ||
    status=1

echo
echo "Everything the demo wrote is in $WORK"
if [ "$status" -ne 0 ]; then
    echo "run_demo: FAILED (see above)"
fi
exit "$status"
