#!/usr/bin/env bash
# Links a C program for 32-bit Windows against the public header and the import library: every
# entry point the header declares must resolve, with the stdcall decoration the header's
# declarations give it.
#   check_import_library.sh <i686 build folder> <InterfaceTavro.h>
set -euo pipefail
build="$1"
header="$2"
work="$build/import-library-check"
mkdir -p "$work"
{
    echo '#include "InterfaceTavro.h"'
    echo 'int main(void) {'
    echo '    volatile const void* entries[] = {'
    sed -n 's/^TAVRO_API int TAVRO_CALL \([A-Za-z_][A-Za-z0-9_]*\)(.*/        (const void*)\&\1,/p' "$header"
    echo '    };'
    echo '    return entries[0] != 0 ? TAVRO_Serial_Fechar_Porta() : 1;'
    echo '}'
} >"$work/probe.c"
count="$(grep -c '(const void\*)&' "$work/probe.c")"
if [ "$count" -eq 0 ]; then
    echo "check_import_library: $header declares no entry point" >&2
    exit 1
fi
if ! i686-w64-mingw32-gcc -std=c99 -Wall -Werror -I"$(dirname "$header")" "$work/probe.c" \
    "$build/InterfaceTavro.lib" -o "$work/probe.exe" 2>"$work/link.log"; then
    head -n 20 "$work/link.log" >&2
    echo "check_import_library: a C program does not link against $build/InterfaceTavro.lib" >&2
    exit 1
fi
echo "$build/InterfaceTavro.lib: a C program taking all $count entry points of the header links"
