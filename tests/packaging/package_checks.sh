#!/usr/bin/env bash
# package_checks.sh OUT_DIR CHECK: runs one of Debian's own checkers on the packages built by
# build_package.sh. Exits 77 (skipped) when the checker is not installed.
#   lintian   no error on any of the packages (warnings are listed, and accepted);
#   desktop   desktop-file-validate on the desktop entries;
#   appstream appstreamcli validate --no-net on the metainfo.
set -uo pipefail
out=$1 check=$2
root=$out/root
[[ -d $root ]] || { echo "no unpacked package" >&2; exit 77; }
need() { command -v "$1" >/dev/null || { echo "$1 is not installed" >&2; exit 77; }; }

case $check in
  lintian)
    need lintian
    report=$(lintian --fail-on none "$out"/*.deb 2>/dev/null)
    echo "$report"
    ! grep -q '^E: ' <<<"$report"
    ;;
  desktop)
    need desktop-file-validate
    entries=("$root"/usr/share/applications/*.desktop)
    [[ -f ${entries[0]} ]] || { echo "no desktop entry in the package" >&2; exit 1; }
    desktop-file-validate "${entries[@]}" | grep -v ': hint: '
    [[ ${PIPESTATUS[0]} -eq 0 ]]
    ;;
  appstream)
    need appstreamcli
    files=("$root"/usr/share/metainfo/*.xml)
    [[ -f ${files[0]} ]] || { echo "no metainfo in the package" >&2; exit 1; }
    appstreamcli validate --no-net "${files[@]}"
    ;;
esac
