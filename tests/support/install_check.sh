#!/usr/bin/env bash
# install_check.sh BUILD_DIR SOURCE_DIR VERSION CC [EXTRA_CFLAGS]
# Installs the build into a fresh prefix and checks the installed files, then does what the
# README's "A first program" says, from the README itself: it runs the block marked
# "first-program" as it stands, from the checkout, with its own PREFIX and DAY and nothing else
# set, in a shell that stops at the first failing command (the sample built through pkg-config
# alone, run as built against the installed emulator: no LD_LIBRARY_PATH, no ldconfig step, and
# the emulator the lines start ended by them), and builds the README's coupon program (the block marked
# "first-coupon") the same way and runs it against a fresh emulator. CC (with EXTRA_CFLAGS) is
# what the README's `cc` runs.
set -euo pipefail
# A user's shell names no library folder and none of the library's variables: what the README's
# lines need, they set.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH TAVRO_DEVICE_DIR TAVRO_USB_DEVICE TAVRO_REGISTRY_FILE
build="$1" source="$2" version="$3" cc="$4" extra_cflags="${5:-}"
readme="$source/README.md"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavro-install-XXXXXX")"
groups=()
cleanup() {
    local g
    for g in "${groups[@]}"; do kill -- "-$g" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install check: $*" >&2; exit 1; }

# The fenced block right after the README's "<!-- NAME: ..." line.
readme_block() {
    awk -v marker="<!-- $1:" '
        index($0, marker) == 1 { found = 1; next }
        found == 1 && /^```/ { found = 2; next }
        found == 1 { exit }
        found == 2 && /^```/ { exit }
        found == 2 { print }' "$readme"
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install failed"; }

pc="$prefix/lib/pkgconfig/InterfaceTavro.pc"
[ -f "$pc" ] || fail "no lib/pkgconfig/InterfaceTavro.pc under $prefix (the README's PKG_CONFIG_PATH)"
libdir="$prefix/lib"
major="${version%%.*}"
[ -f "$libdir/libInterfaceTavro.so.$version" ] && [ ! -L "$libdir/libInterfaceTavro.so.$version" ] ||
    fail "libInterfaceTavro.so.$version is missing or not a file"
[ "$(readlink "$libdir/libInterfaceTavro.so.$major")" = "libInterfaceTavro.so.$version" ] ||
    fail "libInterfaceTavro.so.$major does not point at libInterfaceTavro.so.$version"
[ "$(readlink "$libdir/libInterfaceTavro.so")" = "libInterfaceTavro.so.$major" ] ||
    fail "libInterfaceTavro.so does not point at libInterfaceTavro.so.$major"
[ -f "$prefix/include/InterfaceTavro.h" ] || fail "include/InterfaceTavro.h is missing"
cmp -s "$prefix/include/InterfaceTavro.xml" "$source/include/InterfaceTavro.xml" ||
    fail "the sample include/InterfaceTavro.xml is not installed beside the header"
[ -x "$prefix/bin/tavro-emulator" ] || fail "bin/tavro-emulator is missing"
[ "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion InterfaceTavro)" = "$version" ] ||
    fail "pkg-config reports another version"

# The README's `cc` is the build's compiler with the build's extra flags (the sanitizers').
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec %q %s "$@"\n' "$cc" "$extra_cflags" >"$work/bin/cc"
chmod +x "$work/bin/cc"
export PATH="$work/bin:$PATH"

# ---- the README's first program, line for line ----
readme_block first-program >"$work/first_program.sh"
grep -q 'pos_demo' "$work/first_program.sh" || fail "no first-program block in $readme"
day="$work/day"
listing_before="$(ls -A "$source")"
set +e
# In a session of its own, so that whatever the lines leave running ends with the check; in a
# shell that stops at the first failing command, as a reader's script may be: the sample ends
# with 1 on a good first run, and the lines must still end their emulator.
(cd "$source" && exec env PREFIX="$prefix" DAY="$day" setsid bash -e "$work/first_program.sh" \
    >"$work/first_program.out" 2>&1) &
session=$!
groups+=("$session")
wait "$session"
set -e
for _ in $(seq 50); do
    kill -0 -- "-$session" 2>/dev/null || break
    sleep 0.1
done
if kill -0 -- "-$session" 2>/dev/null; then
    cat "$work/first_program.out"
    fail "the README's lines left their emulator running (they stopped before its kill)"
fi
output="$(cat "$work/first_program.out")"
echo "$output"
[ "$(ls -A "$source")" = "$listing_before" ] || fail "the README's lines wrote into the checkout"

resolved="$(ldd "$day/pos_demo" | awk '$1 ~ /^libInterfaceTavro\.so/ {print $3}')"
[ -n "$resolved" ] && [ "$resolved" != "not" ] || fail "pos_demo does not find libInterfaceTavro as built (no rpath?)"
[ "$(readlink -f "$resolved")" = "$(readlink -f "$libdir/libInterfaceTavro.so.$version")" ] ||
    fail "pos_demo resolves libInterfaceTavro from '$resolved', not from the prefix"
grep -q "version $version" <<<"$output" || fail "the installed pos_demo did not report version $version"

# The day must go through; only the two signature checks fail, as the README's configuration
# sets no EAD keys.
failed="$(grep -E -e '-> -?[0-9]+$' <<<"$output" | grep -v -E -e '-> 0$' || true)"
[ "$(grep -c . <<<"$failed")" -eq 2 ] && ! grep -q -v 'TAVRO_Verificar_Assinatura_Digital' <<<"$failed" ||
    fail "the installed pos_demo's day against the installed emulator failed: $failed"
grep -q -E 'TAVRO_RelatorioFiscal_RZEx.* -> 0$' <<<"$output" || fail "the day's reduction Z did not run"
# What the README says the run leaves: the day log in $DAY/data, the files in $DAY/pos_demo_files.
ls "$day"/data/tvlog_*.txt >/dev/null 2>&1 || fail "no day log in \$DAY/data, as the README says"
for file in day_files_CTP.txt day_files_SIN.txt fiscal_memory.bin detail_tape.bin; do
    [ -s "$day/pos_demo_files/$file" ] || fail "no $file in \$DAY/pos_demo_files, as the README says"
done

# ---- the README's coupon program, built the same way, against a fresh emulator ----
# run_coupon NAME SED_EXPR: builds the block (edited by SED_EXPR) in $work/NAME and runs it against
# a fresh emulator; its exit status is the program's, its stderr in $work/NAME/stderr.
run_coupon() {
    local coupon="$work/$1"
    mkdir -p "$coupon/dev" "$coupon/data"
    readme_block first-coupon | sed -e "$2" >"$coupon/first_coupon.c"
    grep -q 'int main' "$coupon/first_coupon.c" || fail "no first-coupon block in $readme"
    # shellcheck disable=SC2046
    cc -Wall -Wextra -Werror "$coupon/first_coupon.c" \
        $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs InterfaceTavro) -o "$coupon/first_coupon" ||
        fail "the README's coupon program does not build"
    printf '<?xml version="1.0"?>\n<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>%s/</Path></FISCAL></TAVRO>\n' \
        "$coupon/data" >"$coupon/InterfaceTavro.xml"
    setsid "$prefix/bin/tavro-emulator" --device-dir "$coupon/dev" --com 1 --state "$coupon/printer.state" \
        --ready-file "$coupon/ready" >"$coupon/emulator.out" 2>&1 &
    groups+=($!)
    for _ in $(seq 100); do
        [ -f "$coupon/ready" ] && break
        sleep 0.05
    done
    [ -f "$coupon/ready" ] || { cat "$coupon/emulator.out"; fail "the installed emulator did not start"; }
    (cd "$coupon" && TAVRO_DEVICE_DIR="$coupon/dev" ./first_coupon 2>"$coupon/stderr")
}
run_coupon coupon '' || { cat "$work/coupon/stderr"; fail "the README's coupon program failed against the emulator"; }
grep -a -q 'RZEx' "$work"/coupon/data/tvlog_*.txt || fail "the coupon program's reduction Z is not in its day log"
# A price that is no number: the program says the library refused it and where the reason stands,
# and the day log's line names the argument.
if run_coupon refused 's/"2350", 2, "1800"/"abc", 2, "1800"/'; then
    fail "the coupon program with a refused price succeeded"
fi
grep -q '^sell: result 1, argument refused: parameter error 0906 ' "$work/refused/stderr" ||
    { cat "$work/refused/stderr"; fail "the coupon program does not name a refused price as such"; }
grep -a -q 'Parameter error 0906: argument 6: ' "$work"/refused/data/tvlog_*.txt ||
    fail "the day log does not name the refused price's argument"
echo "install check: passed"
