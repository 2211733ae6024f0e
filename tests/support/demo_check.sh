#!/usr/bin/env bash
# demo_check.sh BUILD_DIR EXAMPLES_DIR
# Runs the demo (examples/run_demo.sh) against the build in a folder of the build tree and checks
# what its day must leave: it ends with success, the automatic CAT52 run after the reduction Z made
# the journal's COTEPE file, its archive and its log line, the last reduction's data file is
# written, the data-file job wrote every file the demo asked for, and the EAD lines of its COTEPE
# file and mirror check with the demo's public key (while a changed byte does not).
set -euo pipefail
build="$1" examples="$2"
work="$build/demo_check"
rm -rf "$work"
fail() { echo "demo check: $*" >&2; exit 1; }

set +e
"$examples/run_demo.sh" "$build" "$work" >"$build/demo_check.log" 2>&1
status=$?
set -e
cat "$build/demo_check.log"
[ "$status" -eq 0 ] || fail "run_demo.sh ended with $status (whole output in $build/demo_check.log)"
# The verdict is the account's last line, and the raw day log stays in its file.
[ "$(tail -n 1 "$build/demo_check.log" | cut -c1-17)" = "run_demo: PASSED:" ] ||
    fail "the demo's last line is not its verdict"
! grep -a -q -E '^[[:space:]]+[0-9]{3}: |  LL[IO]$' "$build/demo_check.log" ||
    fail "the demo printed frame dumps of the day log"

data="$work/DataFiles"
one() { find "$@" -type f -print -quit; }
[ -n "$(one "$data" -maxdepth 1 -name 'TV0*.*')" ] || fail "no COTEPE file of the journal in $data"
archive="$(one "$data" -name 'TVDAT*.zip')"
[ -n "$archive" ] || fail "no archive of the journal"
case "$(basename "$archive")" in TVDAT_ERRO*) fail "the journal was archived as faulty: $archive" ;; esac
[ -s "$(one "$data" -name LReductionData.dat)" ] || fail "no LReductionData.dat"
grep -q "ARQUIVO COTEPE GERADO COM SUCESSO" "$(one "$data" -name temp_ctp.log)" ||
    fail "temp_ctp.log does not report the COTEPE file made"
grep -a -q "FLAG DE ENVIO DE EMAIL IGUAL A FALSE" "$data"/tvlog_*.txt ||
    fail "the day log does not say that mail is off"
files="$work/pos_demo_files"
for suffix in _CTP.txt _PAF.txt _SIN.txt _SPED.txt _.xml _ESP.txt; do
    [ -s "$files/day_files$suffix" ] || fail "the data-file job did not write day_files$suffix"
done
for image in fiscal_memory.bin detail_tape.bin; do
    [ -s "$files/$image" ] || fail "pos_demo did not write $image into its folder"
done
# pos_demo writes only into its own folder.
[ -z "$(find "$work" -maxdepth 1 -type f \( -name 'day_files*' -o -name '*.bin' \))" ] ||
    fail "pos_demo wrote files of the day outside pos_demo_files"


key="$work/keys/ead_publica.pem"
"$examples/ead_check.sh" "$key" "$files/day_files_CTP.txt" "$files/day_files_ESP.txt" ||
    fail "an EAD line does not check"
grep -a -q -E 'TAVRO_Verificar_Assinatura_Digital\(1, "pos_demo_files/day_files_CTP.txt"\) +-> 0$' "$work/pos_demo.out" ||
    fail "the library's own check of the COTEPE file's EAD line did not pass"
# The check must tell a changed file from the signed one.
tampered="$work/tampered_CTP.txt"
cp "$files/day_files_CTP.txt" "$tampered"
printf 'X' | dd of="$tampered" bs=1 seek=10 conv=notrunc status=none
if "$examples/ead_check.sh" "$key" "$tampered" >/dev/null; then
    fail "the EAD check passed a changed file"
fi
echo "demo check: passed"
