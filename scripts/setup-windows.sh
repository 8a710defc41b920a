#!/usr/bin/env bash
# Installs the cross toolchain and Wine, fetches Debian's source packages of
# the third-party libraries and cross-builds them for 64-bit Windows into
# one prefix ($KESTREL_WINDOWS_PREFIX, by default .deps/windows). Each
# library is built once: a stamp file in the prefix records it, so a second
# run is quick and needs no network.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps_dir=${KESTREL_WINDOWS_DEPS_DIR:-$top/.deps}
src_dir=$deps_dir/windows-src
work_dir=$deps_dir/windows-build
prefix=${KESTREL_WINDOWS_PREFIX:-$deps_dir/windows}
toolchain=$top/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 bison tcl cmake xz-utils dpkg-dev unixodbc
)

# The Debian sources built here, each with its version and the checksums of
# its upstream tarball and Debian's packaging.
sources=(
  "boost1.74=1.74.0+ds1-21"
  "libjsoncpp=1.9.5-4"
  "fmtlib=9.1.0+ds1-2"
  "spdlog=1:1.10.0+ds-0.4"
  "googletest=1.12.1-0.2"
  "sqlite3=3.40.1-2+deb12u2"
)
checksums=(
  "192f5df504d282cb81288f88232d8af45b64a9ab531e1c7cf8ae955f16f6bb28  boost1.74_1.74.0+ds1.orig.tar.xz"
  "6549dab4824c781e0510272ac352f9e0367d4d47c16c94989e5ec7447fd8f0d8  boost1.74_1.74.0+ds1-21.debian.tar.xz"
  "f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2  libjsoncpp_1.9.5.orig.tar.gz"
  "7b2c69f8da928f65230395d910d4e0b51b1ea0194f6e6e3315a817a55fc8d8a8  libjsoncpp_1.9.5-4.debian.tar.xz"
  "84ce1c2d0be3a9863935137969dcec6970125caac032f82474640bfc81463583  fmtlib_9.1.0+ds1.orig.tar.gz"
  "aead535c0b3d7a02a89f6e004ac62d1e15bdbf8d34c36cd37038dcc7d37bc9e3  fmtlib_9.1.0+ds1-2.debian.tar.xz"
  "620ca6842b5c21014470bd42eb4716024674214fb973b5ffa3aaea33310ad327  spdlog_1.10.0+ds.orig.tar.xz"
  "7f0858d7441992fe53c3c8a6849e7b8efb28ab55b973c1a5a9016f7810e0e675  spdlog_1.10.0+ds-0.4.debian.tar.xz"
  "81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2  googletest_1.12.1.orig.tar.gz"
  "03dca2d4c5d2add5afcca67a09c5664b04998ef2063b6bec0cb84563e6eef422  googletest_1.12.1-0.2.debian.tar.xz"
  "aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655  sqlite3_3.40.1.orig.tar.xz"
  "0843bc12e4364076477935ce313a6d0796fd899a989ff18ebb6545540e10e4ca  sqlite3_3.40.1-2+deb12u2.debian.tar.xz"
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local p missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup-windows: installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

sources_match() {
  (cd "$src_dir" && printf '%s\n' "${checksums[@]}" | sha256sum --check --quiet - 2>/dev/null)
}

fetch_sources() {
  mkdir -p "$src_dir"
  sources_match && return 0
  # scripts/setup.sh adds the source entries 'apt-get source' needs.
  "$top/scripts/setup.sh" >/dev/null
  as_root apt-get update -qq
  local s
  for s in "${sources[@]}"; do
    (cd "$src_dir" && apt-get source --download-only -qq "$s")
  done
  sources_match || {
    echo "setup-windows: Debian's sources in $src_dir do not match the pinned checksums" >&2
    exit 1
  }
}

# Unpacks an upstream tarball afresh into $work_dir/<name>.
unpack() {
  local name=$1 tarball=$2
  rm -rf "${work_dir:?}/$name" "$work_dir/$name.unpack"
  mkdir -p "$work_dir/$name.unpack"
  tar -xf "$src_dir/$tarball" -C "$work_dir/$name.unpack"
  mv "$work_dir/$name.unpack"/* "$work_dir/$name"
  rmdir "$work_dir/$name.unpack"
}

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { touch "$prefix/.built-$1"; }

cmake_build() {
  local name=$1; shift
  cmake -S "$work_dir/$name" -B "$work_dir/$name-build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@" >/dev/null
  cmake --build "$work_dir/$name-build" -j "$jobs" >/dev/null
  cmake --install "$work_dir/$name-build" >/dev/null
}

# Boost's build engine is built for this machine first; its grammar is
# generated with bison, as Debian's source leaves it out.
build_boost() {
  built boost && return 0
  unpack boost boost1.74_1.74.0+ds1.orig.tar.xz
  local engine=$work_dir/boost/tools/build/src/engine
  (cd "$engine" && bison -y -d -o jamgram.cpp jamgram.y && ./build.sh gcc >/dev/null)
  echo "using gcc : mingw : $host-g++-posix ;" >"$work_dir/boost/user-config.jam"
  (cd "$work_dir/boost" && "$engine/b2" -q -j"$jobs" --user-config=user-config.jam \
    --build-dir="$work_dir/boost-obj" --prefix="$prefix" --layout=system \
    toolset=gcc-mingw target-os=windows address-model=64 architecture=x86 \
    threading=multi link=static runtime-link=shared variant=release \
    --with-filesystem --with-program_options --with-date_time --with-system install >/dev/null)
  mark_built boost
}

build_jsoncpp() {
  built jsoncpp && return 0
  unpack jsoncpp libjsoncpp_1.9.5.orig.tar.gz
  cmake_build jsoncpp -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
    -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF
  mark_built jsoncpp
}

build_fmt() {
  built fmt && return 0
  unpack fmt fmtlib_9.1.0+ds1.orig.tar.gz
  cmake_build fmt -DBUILD_SHARED_LIBS=OFF -DFMT_TEST=OFF -DFMT_DOC=OFF
  mark_built fmt
}

# spdlog uses the fmt built above, as Debian's package does.
build_spdlog() {
  built spdlog && return 0
  unpack spdlog spdlog_1.10.0+ds.orig.tar.xz
  cmake_build spdlog -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
    -DSPDLOG_BUILD_SHARED=OFF
  mark_built spdlog
}

build_googletest() {
  built googletest && return 0
  unpack googletest googletest_1.12.1.orig.tar.gz
  cmake_build googletest -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  mark_built googletest
}

# The amalgamation is generated on this machine (tclsh), then compiled for
# Windows with the options of Debian's package.
build_sqlite() {
  built sqlite && return 0
  unpack sqlite sqlite3_3.40.1.orig.tar.xz
  (cd "$work_dir/sqlite" && ./configure -q >/dev/null && make -s sqlite3.c >/dev/null)
  local flags=(-O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1
    -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
    -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
    -DSQLITE_THREADSAFE=1 -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
    -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
    -DSQLITE_MAX_VARIABLE_NUMBER=250000)
  (cd "$work_dir/sqlite" && "$host-gcc-posix" "${flags[@]}" -c sqlite3.c -o sqlite3.o \
    && "$host-ar" rcs libsqlite3.a sqlite3.o)
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$work_dir/sqlite/sqlite3.h" "$work_dir/sqlite/sqlite3ext.h" "$prefix/include/"
  cp "$work_dir/sqlite/libsqlite3.a" "$prefix/lib/"
  mark_built sqlite
}

install_packages
fetch_sources
mkdir -p "$work_dir" "$prefix"
for lib in boost jsoncpp fmt spdlog googletest sqlite; do
  if ! built $lib; then
    echo "setup-windows: cross-building $lib"
    "build_$lib"
  fi
done
echo "setup-windows: Windows dependencies ready in $prefix"
