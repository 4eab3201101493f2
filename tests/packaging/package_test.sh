#!/usr/bin/env bash
# package_test.sh OUT_DIR VERSION MAN_PAGES: checks the packages as a distribution and a user
# meet them. Each package has the project's version, its own copyright and changelog, and a
# -dbgsym package with the debugging information of its stripped programs; the command line's
# package needs no Qt and the desktop application's needs it; none ships desktop caches. Each
# program runs from the packages, reports the version for -V and --version, and answers
# --help without a display; each has a man page that man formats without complaint, without
# the parser's type words and with an EXIT STATUS; vaultscan's page describes every command
# and option the program has, and its files, environment, formats and times.
# MAN_PAGES is OFF when the build could not make man pages (no help2man); they are then not
# looked for.
set -uo pipefail
out=$1 version=$2 man_pages=$3
root=$out/root
[[ -d $root ]] || { echo "no unpacked package" >&2; exit 77; }
command -v man >/dev/null || man_pages=OFF
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# package NAME: the path of package NAME's .deb.
package() { ls "$out/$1_$version"_*.deb 2>/dev/null; }
field() { dpkg-deb -f "$(package "$1")" "$2"; }
holds() { dpkg-deb -c "$(package "$1")" | awk '$6 !~ /\/$/ { print substr($6, 2) }'; }

packages=(vaultscan vaultscan-emulator)
[[ -n $(package vaultscan-gui) ]] && packages+=(vaultscan-gui)
for name in "${packages[@]}"; do
  [[ -n $(package "$name") ]] || { fail "no package $name"; continue; }
  [[ $(field "$name" Version) == "$version" ]] || fail "$name: version is not $version"
  [[ -n $(field "$name" Depends) ]] || fail "$name: no dependencies"
  files=$(holds "$name")
  for doc in copyright changelog.gz; do
    grep -qx "/usr/share/doc/$name/$doc" <<<"$files" || fail "$name holds no $doc"
  done
  # The debugging information of every program, under the program's build ID.
  debug=$(package "$name-dbgsym")
  if [[ -z $debug ]]; then
    fail "no $name-dbgsym package"
    continue
  fi
  debug_files=$(dpkg-deb -c "$debug")
  for program in $(grep '^/usr/bin/' <<<"$files"); do
    [[ $(file -L "$root$program") == *", stripped"* ]] || fail "$program is not stripped"
    id=$(readelf -n "$root$program" | sed -n 's/^ *Build ID: //p')
    grep -q "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug$" <<<"$debug_files" ||
      fail "$name-dbgsym holds no debugging information of $program"
  done
done
copyright=$root/usr/share/doc/vaultscan/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  grep -qx 'License: GPL-3+' "$copyright" || fail "copyright is not GPL-3+ in machine-readable form"

# A headless field computer installs the command line alone: it holds vaultscan and its
# completions, and needs nothing of Qt. The desktop application brings it along.
grep -qi qt <<<"$(field vaultscan Depends)" && fail "vaultscan depends on Qt: $(field vaultscan Depends)"
[[ $(holds vaultscan | grep '^/usr/bin/') == /usr/bin/vaultscan ]] || fail "vaultscan holds other programs"
for completion in bash-completion/completions/vaultscan zsh/vendor-completions/_vaultscan \
  fish/vendor_completions.d/vaultscan.fish; do
  holds vaultscan | grep -qx "/usr/share/$completion" || fail "vaultscan holds no $completion"
done
if [[ -n $(package vaultscan-gui) ]]; then
  grep -qF "vaultscan (= $version)" <<<"$(field vaultscan-gui Depends)" ||
    fail "vaultscan-gui does not depend on vaultscan $version"
  grep -qi libqt6 <<<"$(field vaultscan-gui Depends)" || fail "vaultscan-gui does not depend on Qt"
fi

# The desktop's caches are made by the installing system's triggers; a package that ships
# them replaces the system's own, and removing the package removes them.
caches=$(cd "$root" && find . \( -path './usr/share/mime/*' ! -path './usr/share/mime/packages*' \) \
  -o -name mimeinfo.cache -o -name icon-theme.cache)
[[ -z $caches ]] || fail "the packages ship desktop caches:" $caches

# No display: the desktop application answers --help and --version all the same.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
for program in "$root"/usr/bin/*; do
  name=$(basename "$program")
  line=$("$program" --version 2>/dev/null | head -n 1)
  [[ $line =~ ^[A-Za-z-]+\ ${version//./\\.}( \(git [^\)]+\))?$ ]] ||
    fail "$name --version says '$line'"
  [[ $("$program" -V 2>/dev/null) == "$line" ]] || fail "$name -V does not say '$line'"
  grep -q "^Usage: $name " <<<"$("$program" --help 2>/dev/null)" || fail "$name --help shows no usage"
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
  for section in NAME SYNOPSIS "EXIT STATUS"; do
    grep -q "^$section" <<<"$text" || fail "$name.1 has no $section"
  done
  noise=$(grep -E '(^| )(TEXT|INT|UINT|FLOAT|NUMBER)( |:|$)|REQUIRED|Excludes:|Needs:' <<<"$text")
  [[ -z $noise ]] || fail "$name.1 shows the parser's type words:"$'\n'"$noise"
done

[[ $man_pages == ON ]] || exit $((failures > 0))
. "$(dirname "$0")/../../packaging/cli-help.sh"
export PATH="$root/usr/bin:$PATH"
page=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/vaultscan.1.gz" 2>/dev/null)
for section in EXAMPLES FILES ENVIRONMENT "TIMES AND TIME ZONES" "OUTPUT FORMATS" "FILE NAMES"; do
  grep -q "^$section" <<<"$page" || fail "vaultscan.1 has no $section"
done
# under_environment PAGE_TEXT VARIABLE: whether the page's ENVIRONMENT names the variable.
under_environment() { sed -n '/^ENVIRONMENT/,/^[A-Z]/p' <<<"$1" | grep -qE "^ +$2( |$)"; }
for variable in TZ TZDIR; do
  under_environment "$page" $variable ||
    fail "vaultscan.1 does not name $variable under ENVIRONMENT"
done
grep -q "End.*is one interval after its last sample" <<<"$page" || fail "vaultscan.1 does not say what End is"
for command in $(help_subcommands vaultscan); do
  grep -q "^   vaultscan $command" <<<"$page" || fail "vaultscan.1 does not describe '$command'"
  for option in $(help_options vaultscan "$command" | cut -f1); do
    [[ $option == -* ]] || continue
    grep -qe "$option\b" <<<"$page" || fail "vaultscan.1 does not name '$command $option'"
  done
done
if [[ -f $root/usr/share/man/man1/vaultscan-gui.1.gz ]]; then
  under_environment "$(MANWIDTH=200 man -l "$root/usr/share/man/man1/vaultscan-gui.1.gz" 2>/dev/null)" \
    XDG_CONFIG_HOME ||
    fail "vaultscan-gui.1 does not name XDG_CONFIG_HOME under ENVIRONMENT"
fi

exit $((failures > 0))
