#!/usr/bin/env bash
# build_package.sh BUILD_DIR OUT_DIR: makes the Debian packages of the build into OUT_DIR and
# unpacks them together into OUT_DIR/root, the way `dpkg -i` would lay them out, for the
# package tests.
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
# The packages' dependencies are found by dpkg-shlibdeps, which CPack finds with `file`; the
# debugging information is split off with objcopy.
for tool in dpkg-shlibdeps file objcopy; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
for package in "$out"/*.deb; do
  dpkg-deb -x "$package" "$out/root"
  echo "$package"
done
