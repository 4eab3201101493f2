#!/usr/bin/env bash
# package_test.sh OUT_DIR VERSION MAN_PAGES: checks the unpacked package as a user meets it.
# Each program runs from the package and reports the project's version; each has a man page
# that man formats without complaint; vaultscan's page describes every command and option the
# program has; the package's version is the project's, and it ships no desktop caches.
# MAN_PAGES is OFF when the build could not make man pages (no help2man); they are then not
# looked for.
set -uo pipefail
out=$1 version=$2 man_pages=$3
root=$out/root
[[ -d $root ]] || { echo "no unpacked package" >&2; exit 77; }
command -v man >/dev/null || man_pages=OFF
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

package=$(ls "$out"/vaultscan_*.deb)
[[ $(dpkg-deb -f "$package" Version) == "$version" ]] || fail "package version is not $version"
[[ -n $(dpkg-deb -f "$package" Depends) ]] || fail "package has no dependencies"

# The desktop's caches are made by the installing system's triggers; a package that ships
# them replaces the system's own, and removing the package removes them.
caches=$(cd "$root" && find . \( -path './usr/share/mime/*' ! -path './usr/share/mime/packages*' \) \
  -o -name mimeinfo.cache -o -name icon-theme.cache)
[[ -z $caches ]] || fail "the package ships desktop caches:" $caches

export QT_QPA_PLATFORM=offscreen
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  line=$("$program" --version 2>/dev/null | head -n 1)
  [[ $line =~ ^[A-Za-z-]+\ ${version//./\\.}( \(git [^\)]+\))?$ ]] ||
    fail "$name --version says '$line'"
  [[ $man_pages == ON ]] || continue
  page=$root/usr/share/man/man1/$name.1.gz
  if [[ ! -f $page ]]; then
    fail "$name has no man page"
    continue
  fi
  # A long unbreakable word (a list of allowed values) cannot be justified at 80 columns;
  # that is layout, not a fault of the page.
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null | grep -v 'cannot adjust line')
  [[ -z $warnings ]] || fail "man -l $name.1.gz: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "$name.1 has no NAME or SYNOPSIS"
done

[[ $man_pages == ON ]] || exit $((failures > 0))
. "$(dirname "$0")/../../packaging/cli-help.sh"
export PATH="$root/usr/bin:$PATH"
page=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/vaultscan.1.gz" 2>/dev/null)
grep -q "^EXIT STATUS" <<<"$page" || fail "vaultscan.1 has no EXIT STATUS"
grep -q "^EXAMPLES" <<<"$page" || fail "vaultscan.1 has no EXAMPLES"
for command in $(help_subcommands vaultscan); do
  grep -q "^   vaultscan $command" <<<"$page" || fail "vaultscan.1 does not describe '$command'"
  for option in $(help_options vaultscan "$command" | cut -f1); do
    [[ $option == -* ]] || continue
    grep -qe "$option\b" <<<"$page" || fail "vaultscan.1 does not name '$command $option'"
  done
done

exit $((failures > 0))
