#!/usr/bin/env bash
# Starts the printer emulator on pseudo-terminals, runs pos_demo against it in a fresh folder
# with its own configuration, then shows the day log and the frames the printer saw.
set -euo pipefail
BUILD="$1"
WORK="$(mktemp -d /tmp/tavro-demo-XXXXXX)"
mkdir -p "$WORK/DataFiles" "$WORK/printer" "$WORK/keys"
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
"$BUILD/examples/pos_demo" 1

echo
echo "== day log ($WORK/DataFiles)"
cat "$WORK"/DataFiles/tvlog_*.txt
echo
echo "== frames the printer received and sent ($WORK/printer/frames.log)"
head -n 20 "$WORK/printer/frames.log"
echo
echo "Everything the demo wrote is in $WORK"
