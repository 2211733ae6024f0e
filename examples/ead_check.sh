#!/usr/bin/env bash
# ead_check.sh PUBLIC_KEY FILE...
# Checks the EAD line at the end of each file with the public key alone, with the openssl command
# line: the line is "EAD" and 256 hexadecimal digits, and the raw RSA public-key operation on
# those bytes gives back 0x10, the MD5 digest of everything before the line and 111 blanks.
# Prints "ok" or "BAD" per file; exits 1 when any file does not check.
set -euo pipefail
key="$1"
shift
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavro-ead-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
filler="$(printf '20%.0s' $(seq 111))"
status=0
for file in "$@"; do
    result=BAD
    line="$(tail -c 259 "$file" 2>/dev/null || true)"
    if [ "${line:0:3}" = "EAD" ] && [[ "${line:3}" =~ ^[0-9A-F]{256}$ ]]; then
        printf '%b' "$(sed 's/../\\x&/g' <<<"${line:3}")" >"$scratch/signature"
        digest="$(head -c -259 "$file" | openssl dgst -md5 -binary | od -An -tx1 -v | tr -d ' \n')"
        block="$(openssl pkeyutl -verifyrecover -pubin -inkey "$key" -pkeyopt rsa_padding_mode:none \
            -in "$scratch/signature" 2>/dev/null | od -An -tx1 -v | tr -d ' \n' || true)"
        [ "$block" = "10$digest$filler" ] && result=ok
    fi
    printf '  %-8s %s\n' "$result" "$file"
    [ "$result" = ok ] || status=1
done
exit "$status"
