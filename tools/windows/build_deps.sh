#!/usr/bin/env bash
# Builds the Windows build's third-party libraries (OpenSSL's libcrypto, GMP's mini-gmp, libzip,
# pugixml)
# statically for one mingw-w64 target, from the Debian source packages of the versions the Linux
# build links, into a cache outside the clone:
#   tools/windows/build_deps.sh <i686|x86_64> <cache folder> [<install folder>]
# (the install folder defaults to <cache folder>/<arch>; ./run names it after this recipe too, so
# that checkouts of different recipes sharing one cache do not rebuild each other's).
# A target whose stamp matches the source versions and this recipe is left alone, so later runs
# cost nothing.
# zlib comes from Debian's libz-mingw-w64-dev. Expects the cross compilers, dpkg-dev and m4
# (./run windows installs them).
set -euo pipefail
arch="$1"
cache="$2"
triple="$arch-w64-mingw32"
prefix="${3:-$cache/$arch}"
src="$cache/src"
jobs="${TAVRO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
mkdir -p "$prefix" "$src"

# The source package and version behind each Linux development package.
source_of() {
    dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1"
}
packages=(libssl-dev libgmp-dev libzip-dev libpugixml-dev)
versions=""
for p in "${packages[@]}"; do versions+="$(source_of "$p") "; done
# A changed recipe (this script) builds again too.
versions+="recipe:$(sha256sum "$0" | cut -c1-16)"
stamp="$prefix/.built"
built() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$versions" ]; }
built && exit 0

# One build at a time in a cache: checkouts (and both targets) share its sources, and a second
# run would remove the build folder under the first. The lock goes with the process, also when it
# is killed; whoever waited finds the stamp written and stops there.
exec 9>>"$cache/.lock"
if ! flock -n 9; then
    echo "build_deps ($arch): waiting for another build in $cache"
    flock 9
fi
built && exit 0

# Unpacked sources, shared by both targets; each target builds out of tree in its own folder.
fetch() {
    local spec="$1" name="${1%%=*}"
    local dir="$src/$name"
    if [ ! -f "$dir/.unpacked-$spec" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        # The exact version of the installed package, else (an archive that has moved on since
        # it was installed, or a mirror without some pocket's sources) the newest version of the
        # same source package that can be fetched.
        local v ok=""
        for v in "${spec#*=}" $(apt-cache showsrc "$name" 2>/dev/null | awk '/^Version:/ {print $2}' |
            sort -r -V); do
            if (cd "$dir" && apt-get source -qq "$name=$v" >/dev/null 2>&1); then ok=1; break; fi
            rm -rf "${dir:?}"/*
        done
        [ -n "$ok" ] || { echo "build_deps: apt-get source $name failed" >&2; return 1; }
        touch "$dir/.unpacked-$spec"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

build="$prefix.build"
rm -rf "$build" && mkdir -p "$build"
cc="$triple-gcc-posix"
cxx="$triple-g++-posix"
toolchain="$(cd "$(dirname "$0")/../../cmake" && pwd)/mingw-$arch.cmake"
log="$build/build.log"
step() { echo "build_deps ($arch): $*"; }
fail() { echo "build_deps ($arch): failed; log in $log" >&2; tail -n 30 "$log" >&2; exit 1; }

read -r ssl gmp zip pugi _ <<<"$versions"

step "GMP (mini-gmp)"
# The big-number code uses a handful of mpz functions, all of which GMP's own portable
# mini-gmp (in the same source package) provides with the same results: one C file instead of a
# configure run that costs minutes per target.
d="$(fetch "$gmp")"
mkdir -p "$build/gmp" "$prefix/lib" "$prefix/include"
"$cc" -O2 -c "$d/mini-gmp/mini-gmp.c" -o "$build/gmp/mini-gmp.o" >>"$log" 2>&1 || fail
rm -f "$prefix/lib/libgmp.a"
"$triple-ar" rcs "$prefix/lib/libgmp.a" "$build/gmp/mini-gmp.o" >>"$log" 2>&1 || fail
cp "$d/mini-gmp/mini-gmp.h" "$prefix/include/gmp.h"

step "OpenSSL (libcrypto)"
d="$(fetch "$ssl")"
target=mingw64
[ "$arch" = i686 ] && target=mingw
# OPENSSL_NO_ATEXIT: libcrypto would register its clean-up with msvcrt's _onexit, which under
# mingw-w64 is the process's own exit list, not the DLL's: after an application unloads the DLL,
# its exit would call into the freed module. Nothing is registered; the memory goes with the
# process.
mkdir -p "$build/openssl" && (cd "$build/openssl" &&
    perl "$d/Configure" "$target" --cross-compile-prefix="$triple-" --prefix="$prefix" \
        --libdir=lib no-shared no-asm no-tests no-module no-engine no-dso no-autoload-config \
        no-ssl no-tls no-dtls no-sock -DOPENSSL_NO_ATEXIT >>"$log" 2>&1 &&
    make -j"$jobs" CC="$cc" build_generated >>"$log" 2>&1 &&
    make -j"$jobs" CC="$cc" libcrypto.a >>"$log" 2>&1) || fail
mkdir -p "$prefix/lib" "$prefix/include/openssl"
cp "$build/openssl/libcrypto.a" "$prefix/lib/"
cp "$d"/include/openssl/*.h "$prefix/include/openssl/"
cp "$build/openssl"/include/openssl/*.h "$prefix/include/openssl/"

step "libzip"
d="$(fetch "$zip")"
cmake -S "$d" -B "$build/libzip" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_LIBRARY="/usr/$triple/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triple/include" \
    >>"$log" 2>&1 || fail
cmake --build "$build/libzip" -j "$jobs" >>"$log" 2>&1 || fail
cmake --install "$build/libzip" >>"$log" 2>&1 || fail

step "pugixml"
d="$(fetch "$pugi")"
cmake -S "$d" -B "$build/pugixml" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF >>"$log" 2>&1 || fail
cmake --build "$build/pugixml" -j "$jobs" >>"$log" 2>&1 || fail
cmake --install "$build/pugixml" >>"$log" 2>&1 || fail

rm -rf "$build"
echo "$versions" >"$stamp.new" && mv -f "$stamp.new" "$stamp"
