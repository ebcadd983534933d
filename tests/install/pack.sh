#!/usr/bin/env bash
# Builds the Debian packages into a fresh folder for the checks that follow.
# usage: pack.sh CPACK BUILD_DIR OUT_DIR
source "$(dirname "$0")/common.sh"
cpack=$1 build=$2 out=$3
need dpkg-deb dpkg-shlibdeps dpkg

rm -rf "$out"
mkdir -p "$out"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; }
finish
