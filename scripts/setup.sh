#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches Debian's soci source.
# Installs only what is missing, so a second run is quick and needs no network.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
deps_dir=${KESTREL_DEPS_DIR:-$top/.deps}

# soci 4.0.3 as Debian ships it; the checksum pins the exact upstream tarball.
soci_files=(
  "615e5f7e4b52007f3a3b4050a99aadf6346b56b5098eb08b3a650836083c6a33  soci_4.0.3.orig.tar.gz"
  "3230b92e18db255ae995b2b8c1e2f654e8e08ace4a08836bcdb3a39b473170e5  soci_4.0.3-1.debian.tar.xz"
)

packages=(
  build-essential cmake pkg-config dpkg-dev patch
  libboost-dev libboost-filesystem-dev libboost-system-dev
  libboost-program-options-dev libboost-date-time-dev
  libjsoncpp-dev libspdlog-dev libfmt-dev
  libsqlite3-dev sqlite3 unixodbc unixodbc-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev python3-dbfread python3-dbf libdbd-xbase-perl
  postgresql odbc-postgresql
  clang-14 clang libclang-rt-14-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

apt_updated=no
apt_update_once() {
  if [ "$apt_updated" = no ]; then
    as_root apt-get update -qq
    apt_updated=yes
  fi
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  echo "setup: installing:" $missing
  apt_update_once
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

has_deb_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

# Adds source entries mirroring the binary ones, so 'apt-get source' works.
add_deb_src() {
  local f
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | as_root tee /etc/apt/sources.list.d/kestrel-deb-src.sources >/dev/null
  else
    for f in /etc/apt/sources.list; do
      [ -f "$f" ] || continue
      sed -n -e 's/^deb /deb-src /p' "$f"
    done | as_root tee /etc/apt/sources.list.d/kestrel-deb-src.list >/dev/null
  fi
  apt_updated=no
}

fetch_soci_source() {
  mkdir -p "$deps_dir/soci"
  # Quiet: before the first download the files are missing, which is no fault.
  if ! (cd "$deps_dir/soci" && printf '%s\n' "${soci_files[@]}" | sha256sum --check --quiet - >/dev/null 2>&1); then
    has_deb_src || add_deb_src
    apt_update_once
    rm -f "$deps_dir"/soci/soci_4.0.3*
    echo "setup: fetching Debian's soci source into $deps_dir/soci"
    # apt's progress and notices (and, as root, its note on the download
    # folder) are shown only when the download fails.
    local output
    if ! output=$(cd "$deps_dir/soci" && apt-get source --download-only "soci=4.0.3-1" 2>&1); then
      echo "$output" >&2
      echo "setup: fetching Debian's soci source failed" >&2
      exit 1
    fi
  fi
  (cd "$deps_dir/soci" && printf '%s\n' "${soci_files[@]}" | sha256sum --check --quiet -) || {
    echo "setup: Debian's soci source in $deps_dir/soci does not match the pinned checksums" >&2
    exit 1
  }
}

install_packages
fetch_soci_source
echo "setup: dependencies ready"
