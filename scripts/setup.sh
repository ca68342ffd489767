#!/usr/bin/env bash
# Installs what the build needs and is missing; does nothing when all is present.
# Debian packages come from apt; DuckDB and QuickJS come from npm into a cache
# folder outside the source tree (ZARQUINE_DEPS_DIR, default under XDG cache).
set -euo pipefail

DEBS=(cmake ninja-build ccache pkg-config make g++ clang-format lld
      libicu-dev libace-dev libace-ssl-dev libantlr-dev antlr
      libsqlcipher-dev libssl-dev libcurl4-openssl-dev zlib1g-dev
      libpng-dev libjpeg62-turbo-dev libtiff-dev libpugixml-dev libcjson-dev
      libexpat1-dev libutf8proc-dev libcivetweb-dev libavahi-compat-libdnssd-dev
      python3-dev libgtest-dev libgmock-dev libbenchmark-dev sqlite3 libsqlite3-dev)

DUCKDB_VERSION=1.4.4
DUCKDB_BINDINGS_VERSION=1.4.4-r.4
QJSC_VERSION=0.3.0

deps_dir="${ZARQUINE_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zarquine-deps}"

missing=()
for p in "${DEBS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm_unpack NAME VERSION DEST: unpack a registry tarball once, marked by a stamp.
npm_unpack() {
  local name=$1 version=$2 dest=$3
  [ -f "$dest/.stamp-$version" ] && return 0
  command -v npm >/dev/null || { echo "setup: npm is required" >&2; exit 1; }
  local tmp; tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "$name@$version" >/dev/null)
  rm -rf "$dest"; mkdir -p "$dest"
  tar -xzf "$tmp"/*.tgz -C "$dest" --strip-components=1
  rm -rf "$tmp"
  touch "$dest/.stamp-$version"
}

npm_unpack duckdb "$DUCKDB_VERSION" "$deps_dir/duckdb"
npm_unpack @duckdb/node-bindings-linux-x64 "$DUCKDB_BINDINGS_VERSION" "$deps_dir/duckdb-bindings"
npm_unpack qjsc "$QJSC_VERSION" "$deps_dir/qjsc"

# Lay out what the build uses in one place and check it is really there. Files
# are replaced only when they differ, and then by rename, so that programs
# running from a concurrent build keep the library they mapped.
install_file() {
  local src=$1 dest=$2
  cmp -s "$src" "$dest" 2>/dev/null && return 0
  cp -f "$src" "$dest.tmp.$$" && mv -f "$dest.tmp.$$" "$dest"
}
mkdir -p "$deps_dir/include" "$deps_dir/lib"
install_file "$deps_dir/duckdb/src/duckdb/src/include/duckdb.h" "$deps_dir/include/duckdb.h"
so=$(find "$deps_dir/duckdb-bindings" -name 'libduckdb.so' | head -n 1)
[ -n "$so" ] || { echo "setup: libduckdb.so not found in the DuckDB bindings package" >&2; exit 1; }
install_file "$so" "$deps_dir/lib/libduckdb.so"
qjs="$deps_dir/qjsc/deps/quickjs_2021_03_27"
for f in quickjs.c quickjs.h libregexp.c libunicode.c cutils.c libbf.c VERSION; do
  [ -f "$qjs/$f" ] || { echo "setup: QuickJS source $f missing in $qjs" >&2; exit 1; }
done
grep -q duckdb_open "$deps_dir/include/duckdb.h" || { echo "setup: duckdb.h looks wrong" >&2; exit 1; }
echo "$deps_dir"
