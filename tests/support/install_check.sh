#!/usr/bin/env bash
# install_check.sh BUILD_DIR POS_DEMO_C VERSION CC [EXTRA_CFLAGS]
# Installs the build into a fresh prefix, checks the installed files, builds the sample program
# against the installed copy through pkg-config alone and runs it as built, as a user would: no
# LD_LIBRARY_PATH and no ldconfig step (with no printer: it reports the library's version and that
# nothing answered).
set -euo pipefail
# A user's shell names no library folder; the program must find the installed copy by itself.
unset LD_LIBRARY_PATH
build="$1" demo_source="$2" version="$3" cc="$4" extra_cflags="${5:-}"
pkg_config="${PKG_CONFIG:-pkg-config}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavro-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }

pc="$(find "$prefix" -name InterfaceTavro.pc -path '*/pkgconfig/*' | head -n 1)"
[ -n "$pc" ] || fail "no InterfaceTavro.pc under $prefix"
libdir="$(dirname "$(dirname "$pc")")"
major="${version%%.*}"
[ -f "$libdir/libInterfaceTavro.so.$version" ] && [ ! -L "$libdir/libInterfaceTavro.so.$version" ] ||
    fail "libInterfaceTavro.so.$version is missing or not a file"
[ "$(readlink "$libdir/libInterfaceTavro.so.$major")" = "libInterfaceTavro.so.$version" ] ||
    fail "libInterfaceTavro.so.$major does not point at libInterfaceTavro.so.$version"
[ "$(readlink "$libdir/libInterfaceTavro.so")" = "libInterfaceTavro.so.$major" ] ||
    fail "libInterfaceTavro.so does not point at libInterfaceTavro.so.$major"
[ -f "$prefix/include/InterfaceTavro.h" ] || fail "include/InterfaceTavro.h is missing"
[ -x "$prefix/bin/tavro-emulator" ] || fail "bin/tavro-emulator is missing"

export PKG_CONFIG_PATH="$(dirname "$pc")"
[ "$("$pkg_config" --modversion InterfaceTavro)" = "$version" ] || fail "pkg-config reports another version"

# Only what pkg-config says: no path of the build tree.
# shellcheck disable=SC2046
"$cc" $extra_cflags "$demo_source" -o "$work/pos_demo" $("$pkg_config" --cflags --libs InterfaceTavro) ||
    fail "pos_demo does not build against the installed library"

resolved="$(ldd "$work/pos_demo" | awk '$1 ~ /^libInterfaceTavro\.so/ {print $3}')"
[ "$resolved" != "not" ] || fail "pos_demo does not find libInterfaceTavro as built (no rpath?)"
[ "$(readlink -f "$resolved")" = "$(readlink -f "$libdir/libInterfaceTavro.so.$version")" ] ||
    fail "pos_demo resolves libInterfaceTavro from '$resolved', not from the prefix"

# A run with no printer, in a folder of its own with its own configuration and registry.
mkdir -p "$work/run/DataFiles" "$work/run/dev"
printf '<?xml version="1.0"?>\n<TAVRO>\n  <FISCAL>\n    <Version>100</Version>\n    <Log>0</Log>\n    <Path>%s/</Path>\n  </FISCAL>\n</TAVRO>\n' \
    "$work/run/DataFiles" >"$work/run/InterfaceTavro.xml"
set +e
output="$(cd "$work/run" && TAVRO_REGISTRY_FILE="$work/run/InterfaceTavro.reg" TAVRO_DEVICE_DIR="$work/run/dev" \
    TAVRO_USB_DEVICE="$work/run/dev/none" XDG_CONFIG_HOME="$work/run" "$work/pos_demo" 99 2>&1)"
set -e
echo "$output"
grep -q "$version" <<<"$output" || fail "the installed pos_demo did not report version $version"

# The README's next step: the installed emulator on COM1 and the sample's whole day against it. The
# day must go through; only the two signature checks fail, as nothing here configures EAD keys.
emulator="$prefix/bin/tavro-emulator"
"$emulator" --device-dir "$work/run/dev" --com 1 --state "$work/run/printer.state" \
    --ready-file "$work/run/ready" >"$work/run/emulator.out" 2>&1 &
emulator_pid=$!
trap 'kill $emulator_pid 2>/dev/null || true; wait $emulator_pid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
    [ -f "$work/run/ready" ] && break
    sleep 0.05
done
[ -f "$work/run/ready" ] || { cat "$work/run/emulator.out"; fail "the installed emulator did not start"; }
set +e
output="$(cd "$work/run" && TAVRO_REGISTRY_FILE="$work/run/InterfaceTavro.reg" TAVRO_DEVICE_DIR="$work/run/dev" \
    TAVRO_USB_DEVICE="$work/run/dev/none" XDG_CONFIG_HOME="$work/run" "$work/pos_demo" 1 2>&1)"
set -e
echo "$output"
failed="$(grep -E -e '-> -?[0-9]+$' <<<"$output" | grep -v -E -e '-> 0$' || true)"
[ "$(grep -c . <<<"$failed")" -eq 2 ] && ! grep -q -v 'TAVRO_Verificar_Assinatura_Digital' <<<"$failed" ||
    fail "the installed pos_demo's day against the installed emulator failed: $failed"
grep -q -E 'TAVRO_RelatorioFiscal_RZEx.* -> 0$' <<<"$output" || fail "the day's reduction Z did not run"
echo "install check: passed"
