#!/bin/bash
# Cross-builds the third-party libraries for i686 Windows (static) from
# Debian's source packages into a cache outside the work tree.
#
# Each library lands in its own prefix keyed by a hash of the function that
# builds it, the toolchain file, the library's patches, its orig tarball and
# the versions of the toolchain packages; the combined prefix is assembled from those by hard
# links.  A warm run only checks the keys.  The combined prefix path is
# printed as the last line of standard output.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${SETUP_DEPS_CACHE:-$HOME/.cache/setup-deps}
SRC=$CACHE/src
JOBS=$(nproc)
HOST=i686-w64-mingw32
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib

mkdir -p "$SRC"
log() { echo "[deps] $*" >&2; }

# One run at a time per cache: a second run would remove the prefix that the
# first is building.
exec 9>"$CACHE/.lock"
flock 9

TOOLCHAIN_VERSIONS=$(dpkg-query -W -f='${Package}=${Version}\n' \
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
    mingw-w64-i686-dev libz-mingw-w64-dev libutfcpp-dev googletest 2>/dev/null | sort)
COMMON_KEY=$( { cat "$ROOT/cmake/toolchain-i686-mingw.cmake"; echo "$TOOLCHAIN_VERSIONS"; } | sha256sum | cut -c1-16)

# Fetches the orig tarball of a Debian source package into $SRC (a no-op when
# it is there).  Tries the candidate versions newest first: a security
# update's orig tarball may live only in the main archive.
fetch_source() {
    local pkg=$1
    if ls "$SRC/${pkg}_"*.orig.tar.* >/dev/null 2>&1; then
        return 0
    fi
    log "fetching source of $pkg"
    (cd "$SRC" && apt-get source --download-only -q "$pkg" >&2 2>&1) && return 0
    local v
    for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p'); do
        (cd "$SRC" && apt-get source --download-only -q "$pkg=$v" >&2 2>&1) && return 0
    done
    echo "cannot fetch the source package $pkg" >&2
    return 1
}

orig_tarball() { ls "$SRC/${1}_"*.orig.tar.* | grep -v '\.asc$' | sort -V | tail -1; }

# key_of <lib> <tarball> [extra files...]
key_of() {
    local lib=$1 tarball=$2; shift 2
    { echo "$COMMON_KEY $lib"; declare -f "build_$lib" unpack; sha256sum < "$tarball"
      for f in "$@"; do [ -e "$f" ] && cat "$f"; done; } \
        | sha256sum | cut -c1-16
}

unpack() { # unpack <tarball> <dir>
    rm -rf "$2"; mkdir -p "$2"
    tar xf "$1" -C "$2" --strip-components=1
}

# -- GoogleTest (Debian's /usr/src/googletest) ------------------------------
build_googletest() {
    local prefix=$1 work=$2
    cmake -S /usr/src/googletest -B "$work" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >&2
    cmake --build "$work" -j"$JOBS" >&2
    cmake --install "$work" >&2
}

# -- Boost -------------------------------------------------------------------
build_boost() {
    local prefix=$1 work=$2
    unpack "$(orig_tarball boost1.81)" "$work"
    cd "$work/tools/build"
    # The orig tarball lacks the generated grammar of the build engine.
    bison -y -d -o src/engine/jamgram.cpp src/engine/jamgram.y >&2
    cd "$work"
    CC=gcc CXX=g++ ./bootstrap.sh --with-libraries=thread,filesystem,date_time,system,chrono,atomic >&2
    echo "using gcc : mingw32 : $CXX ;" > user-config.jam
    ./b2 -j"$JOBS" -q --user-config=user-config.jam --prefix="$prefix" \
        toolset=gcc-mingw32 target-os=windows address-model=32 architecture=x86 \
        binary-format=pe abi=ms link=static runtime-link=static threadapi=win32 \
        threading=multi variant=release \
        --with-thread --with-filesystem --with-date_time --with-system --with-chrono --with-atomic \
        install >&2
}

# -- OpenSSL -----------------------------------------------------------------
build_openssl() {
    local prefix=$1 work=$2
    unpack "$(orig_tarball openssl)" "$work"
    cd "$work"
    # CC is the plain name: Configure adds the cross prefix itself.  The
    # setup speaks TLS to its own services only: algorithms no TLS peer of
    # it negotiates are left out, as every download carries what is built.
    CC=gcc-posix AR=ar RANLIB=ranlib ./Configure mingw no-shared no-tests no-autoload-config \
        no-ec2m no-sm2 no-sm3 no-sm4 no-aria no-camellia no-seed no-idea no-whirlpool no-blake2 \
        no-siphash no-srp no-mdc2 no-rc5 no-cast no-bf \
        --cross-compile-prefix=$HOST- --prefix="$prefix" --libdir=lib >&2
    # The default configuration folders would be build-host paths, which on
    # Windows are drive-relative and user-creatable: point them at a folder
    # only administrators may write.
    local sys='C:/Windows/System32/OpenSSL'
    make -j"$JOBS" build_libs OPENSSLDIR="$sys" ENGINESDIR="$sys/engines" MODULESDIR="$sys/modules" >&2
    make install_dev OPENSSLDIR="$sys" ENGINESDIR="$sys/engines" MODULESDIR="$sys/modules" >&2
}

# -- curl --------------------------------------------------------------------
build_curl() {
    local prefix=$1 work=$2 ssl=$3
    unpack "$(orig_tarball curl)" "$work"
    cd "$work"
    PKG_CONFIG="pkg-config --static" PKG_CONFIG_LIBDIR="$ssl/lib/pkgconfig" \
    CPPFLAGS="-I$ssl/include" LDFLAGS="-L$ssl/lib" LIBS="-lcrypt32 -lws2_32 -lbcrypt" \
    ./configure --host=$HOST --prefix="$prefix" --disable-shared --enable-static \
        --disable-pthreads --with-openssl="$ssl" --disable-openssl-auto-load-config \
        --without-zlib --without-brotli --without-zstd --without-libidn2 --without-libpsl \
        --without-nghttp2 --without-libssh2 --without-librtmp --disable-ldap --disable-ldaps \
        --disable-manual --disable-docs --without-ca-bundle --without-ca-path >&2
    make -j"$JOBS" -C lib >&2
    make -C lib install >&2
    make -C include install >&2
    make install-pkgconfigDATA >&2 || true
}

# -- minizip (zlib's contrib/minizip over Debian's mingw zlib) ---------------
build_minizip() {
    local prefix=$1 work=$2
    unpack "$(orig_tarball zlib)" "$work"
    cd "$work/contrib/minizip"
    local f objs=()
    for f in ioapi.c unzip.c zip.c iowin32.c; do
        $CC -O2 -DNOCRYPT=0 -c "$f" -o "${f%.c}.o" >&2
        objs+=("${f%.c}.o")
    done
    mkdir -p "$prefix/lib" "$prefix/include/minizip"
    $AR rcs "$prefix/lib/libminizip.a" "${objs[@]}"
    cp ioapi.h unzip.h zip.h iowin32.h crypt.h "$prefix/include/minizip/"
}

# -- 7-Zip -------------------------------------------------------------------
# The 7z-only console bundle (7zr) is built with its own makefile: the setup's
# payload is a 7z archive, and the other formats' handlers and codecs would
# only make every download larger.  The project's patches
# (package/7zip-patches/*.patch) are applied first; one of them adds the host
# hooks and the PPMd codec, a method of the 7z format, to that bundle.  Its archive formats and
# codecs register from static constructors, so every object but the console's
# main is pre-linked into one relocatable object: a plain archive would let
# the linker drop the registrations.  The sources go along for the host's
# headers, and the stand-alone console program for the benchmark.
build_7zip() {
    local prefix=$1 work=$2
    unpack "$(orig_tarball 7zip)" "$work"
    cd "$work"
    local p
    for p in "$ROOT"/package/7zip-patches/*.patch; do
        [ -e "$p" ] || continue
        log "applying $(basename "$p")"
        patch -p1 < "$p" >&2
    done
    cd CPP/7zip/Bundles/Alone7z
    make -f makefile.gcc -j"$JOBS" IS_MINGW=1 USE_ASM= CROSS_COMPILE=$HOST- CC="$CC" CXX="$CXX" \
        RC=$HOST-windres >&2
    local objs
    objs=$(ls _o/*.o | grep -v -e '/MainAr\.o$' -e '/resource\.o$')
    mkdir -p "$prefix/lib" "$prefix/bin" "$prefix/src"
    $HOST-ld -r -o _o/engine_all.o $objs
    # The console's module handle would clash with the host program's own
    # global of that name: keep it private to the engine.
    $HOST-objcopy --localize-symbol=_g_hInstance _o/engine_all.o
    rm -f "$prefix/lib/lib7zip.a"
    $AR rcs "$prefix/lib/lib7zip.a" _o/engine_all.o
    cp _o/7zr.exe "$prefix/bin/7zr.exe"
    cd "$work"
    rm -rf "$prefix/src/7zip"; mkdir -p "$prefix/src/7zip"
    cp -r C CPP "$prefix/src/7zip/"
    find "$prefix/src/7zip" -name '_o' -type d -prune -exec rm -rf {} +
}

# Builds one library into its keyed prefix unless that prefix is complete.
# build_lib <name> <key> <builder> [builder args...]
build_lib() {
    local name=$1 key=$2 builder=$3; shift 3
    local prefix=$CACHE/$name-$key
    if [ -f "$prefix/.done" ]; then
        echo "$prefix"; return 0
    fi
    log "building $name ($key)"
    # Keyed like the prefix: builds of two patch sets may run side by side.
    local work=$CACHE/work/$name-$key
    rm -rf "$prefix" "$work"; mkdir -p "$prefix" "$work"
    # Inside $(...) errexit is off: a failed step must not leave a prefix
    # that looks complete.
    ( set -e; $builder "$prefix" "$work" "$@" )
    local status=$?
    if [ "$status" -ne 0 ]; then
        log "building $name failed ($status)"
        rm -rf "$prefix"
        exit "$status"
    fi
    touch "$prefix/.done"
    rm -rf "$work"
    echo "$prefix"
}

for pkg in boost1.81 openssl curl zlib 7zip; do fetch_source "$pkg"; done

GTEST=$(build_lib googletest "$(key_of googletest /dev/null)" build_googletest)
BOOST=$(build_lib boost "$(key_of boost "$(orig_tarball boost1.81)")" build_boost)
SSL=$(build_lib openssl "$(key_of openssl "$(orig_tarball openssl)")" build_openssl)
CURL=$(build_lib curl "$(key_of curl "$(orig_tarball curl)" "$SSL/.done")-${SSL##*-}" build_curl "$SSL")
MINIZIP=$(build_lib minizip "$(key_of minizip "$(orig_tarball zlib)")" build_minizip)
SEVENZIP=$(build_lib 7zip "$(key_of 7zip "$(orig_tarball 7zip)" "$ROOT"/package/7zip-patches/*.patch)" build_7zip)

# The combined prefix, assembled by hard links.
ALL_KEY=$(echo "$GTEST $BOOST $SSL $CURL $MINIZIP $SEVENZIP" | sha256sum | cut -c1-16)
PREFIX=$CACHE/prefix-$ALL_KEY
if [ ! -f "$PREFIX/.done" ]; then
    rm -rf "$PREFIX"; mkdir -p "$PREFIX"
    for p in "$GTEST" "$BOOST" "$SSL" "$CURL" "$MINIZIP" "$SEVENZIP"; do
        cp -al "$p/." "$PREFIX/"
    done
    rm -f "$PREFIX/.done"; touch "$PREFIX/.done"
fi
echo "$PREFIX"
