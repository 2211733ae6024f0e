#!/usr/bin/env bash
# Runs pos_demo in a fresh folder with its own configuration, then shows the day log it wrote.
set -euo pipefail
BUILD="$1"
WORK="$(mktemp -d /tmp/tavro-demo-XXXXXX)"
mkdir -p "$WORK/DataFiles"
cat >"$WORK/InterfaceTavro.xml" <<XML
<?xml version="1.0"?>
<TAVRO>
  <FISCAL>
    <Version>100</Version>
    <Log>1</Log>
    <Path>$WORK/DataFiles/</Path>
  </FISCAL>
</TAVRO>
XML
export TAVRO_REGISTRY_FILE="$WORK/InterfaceTavro.reg"
cd "$WORK"
"$BUILD/examples/pos_demo"
echo
echo "== day log ($WORK/DataFiles)"
cat "$WORK"/DataFiles/tvlog_*.txt
echo
echo "Generated files are in $WORK"
