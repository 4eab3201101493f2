#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# reproducible_test.sh SOURCE_DIR GUI [COMMIT]: builds the packages of COMMIT (default: the
# last commit) of SOURCE_DIR twice, from two checkouts in folders of different names and
# depths, and checks that every package comes out byte for byte the same. GUI (ON or OFF) is
# whether the desktop application is built. Uncommitted changes are not part of the check
# (`git stash create` makes a commit of them to give as COMMIT).
set -uo pipefail
source=$1 gui=$2 revision=${3:-HEAD}
for tool in git cmake ninja cpack dpkg-shlibdeps file objcopy; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
commit=$(git -C "$source" rev-parse --verify -q "$revision^{commit}") || { echo "not a git checkout" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# build_in FOLDER: checks the commit out into FOLDER, builds what is packaged and packages it
# into FOLDER/packages; the log is FOLDER.log.
build_in() {
  local folder=$1
  mkdir -p "$(dirname "$folder")"
  {
    git clone -q --shared --no-checkout "$source" "$folder" &&
      git -C "$folder" checkout -q --detach "$commit" &&
      cmake -S "$folder" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVAULTSCAN_TESTS=OFF -DVAULTSCAN_GUI="$gui" &&
      cmake --build "$folder/build" -j "${JOBS:-6}" --target installed-files &&
      (cd "$folder/build" && cpack -G DEB -B "$folder/packages")
  } >"$folder.log" 2>&1 || { tail -n 30 "$folder.log" >&2; return 1; }
}
first=$work/a/vaultscan
second=$work/another/folder/vs-$commit
build_in "$first" && build_in "$second" || exit 1

failures=0
cd "$first/packages"
shopt -s nullglob
packages=(*.deb *.ddeb)
[[ -f ${packages[0]} ]] || { echo "no packages were made" >&2; exit 1; }
for package in "${packages[@]}"; do
  if ! cmp -s "$package" "$second/packages/$package"; then
    echo "FAIL: $package differs between the two builds" >&2
    mkdir -p "$work/x/1" "$work/x/2"
    dpkg-deb -R "$package" "$work/x/1/$package" && dpkg-deb -R "$second/packages/$package" "$work/x/2/$package"
    diff -rq "$work/x/1/$package" "$work/x/2/$package" | sed 's/^/    /' >&2
    failures=$((failures + 1))
  fi
done
[[ $(ls "$second/packages" | grep -c '\.d\?deb$') == ${#packages[@]} ]] ||
  { echo "FAIL: the builds made different packages" >&2; failures=$((failures + 1)); }
echo "${#packages[@]} packages, $failures different"
exit $((failures > 0))
