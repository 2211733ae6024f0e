#!/usr/bin/env bash
# The Windows part of `./run bench`: the 64-bit DLL under Wine against the Linux library on the
# same machine, as ratios (Windows speed over Linux speed; 1 is as fast):
#   bench_under_wine.sh <Linux build> <Windows build>
# - a call of a no-printer entry point (TAVRO_Obter_Versao_DLL at log level 0), loaded by name:
#   bench_call_frame's BM_VersionCall/log_level:0 (its call_us) against win_bench's call_ns;
# - native status exchanges a second through the library's printer link with the same emulator
#   behind it: bench_link_emulator's BM_StatusExchangeOverPty (a pseudo-terminal) against
#   win_bench's exchanges_per_s (the Wine COM mapping of that pseudo-terminal).
set -euo pipefail
linux="$1" win="$2"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$linux/bench/bench_call_frame" --benchmark_filter='BM_VersionCall/log_level:0/' \
    --benchmark_format=json >"$out/call.json"
"$linux/bench/bench_link_emulator" --benchmark_filter='BM_StatusExchangeOverPty' \
    --benchmark_format=json >"$out/link.json" 2>/dev/null
WINEDEBUG=-all "$here/with_emulator_on_com.sh" "$linux/tools/emulator/tavro-emulator" \
    "$here/wine_run.sh" "$win/wineprefix" "$win/tests/windows/win_bench.exe" \
    "$win/InterfaceTavro.dll" >"$out/win.txt"
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
def bench(name):
    with open(f"{out}/{name}.json") as f:
        return json.load(f)["benchmarks"][0]
linux_ns = bench("call")["call_us"] * 1e3
linux_rate = bench("link")["exchanges_per_s"]
win = dict(line.split() for line in open(f"{out}/win.txt") if line.strip())
win_ns, win_rate = float(win["call_ns"]), float(win["exchanges_per_s"])
print("%-44s %12s %12s %7s" % ("", "Linux", "Wine x86_64", "ratio"))
print("%-44s %12.1f %12.1f %7.2f" % ("no-printer entry point, ns a call", linux_ns, win_ns, linux_ns / win_ns))
print("%-44s %12.0f %12.0f %7.2f" % ("status exchanges a second", linux_rate, win_rate, win_rate / linux_rate))
PY
