#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# install_test.sh BUILD_DIR: `make install`'s step (scripts/install) into a new prefix puts the
# programs, man pages and completions in place and needs none of the tests to do it; a prefix
# the user may not write into is refused before anything is built, with what to do instead.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
install=$here/../../scripts/install
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What the install builds: nothing of the tests.
inputs=$(ninja -C "$build" -t inputs installed-files 2>/dev/null) || { echo "not a Ninja build" >&2; exit 77; }
tests=$(grep -E '(^|/)tests/|_tests$|gtest' <<<"$inputs" | head -n 5)
[[ -z $tests ]] || fail "installing builds tests:"$'\n'"$tests"

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
JOBS=2 "$install" "$build" "$work/prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "install failed"; }
for file in bin/vaultscan bin/vaultscan-emulator share/bash-completion/completions/vaultscan \
  share/doc/vaultscan/copyright; do
  [[ -e $work/prefix/$file ]] || fail "the install has no $file"
done

if [[ $(id -u) -eq 0 ]]; then
  echo "root may write anywhere: the refused prefix is not tried"
else
  mkdir "$work/locked" && chmod a-w "$work/locked"
  "$install" "$build" "$work/locked/usr" >"$work/log" 2>&1 && fail "a locked prefix was installed into"
  grep -q "is not writable" "$work/log" || fail "a locked prefix is not reported: $(cat "$work/log")"
  grep -q "Build files\|ninja" "$work/log" && fail "a locked prefix is reported only after building"
  # Without a prefix of its own, the folder's default is used, and the way out is named.
  sed "s|^CMAKE_INSTALL_PREFIX:PATH=.*|CMAKE_INSTALL_PREFIX:PATH=$work/locked/usr|" \
    "$build/CMakeCache.txt" >"$work/CMakeCache.txt"
  "$install" "$work" >"$work/log" 2>&1
  grep -q "sudo make install" "$work/log" || fail "the default prefix's message names no way out: $(cat "$work/log")"
fi
exit $((failures > 0))
