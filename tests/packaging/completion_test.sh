#!/usr/bin/env bash
# completion_test.sh ROOT: completes command lines the way bash, zsh and fish do on Tab, with
# the completions of the package unpacked at ROOT, and compares the offers with what the
# program itself says: its subcommands and options, the devices `vaultscan ports --json`
# lists, the zones of the time-zone database, and the files of a folder that a command takes.
# A shell that is not installed is left out; with none of them the test is skipped.
set -uo pipefail
root=$1
here=$(cd "$(dirname "$0")" && pwd)
bin=$root/usr/bin
bash_file=$root/usr/share/bash-completion/completions/vaultscan
zsh_dir=$root/usr/share/zsh/vendor-completions
fish_file=$root/usr/share/fish/vendor_completions.d/vaultscan.fish
for file in "$bash_file" "$zsh_dir/_vaultscan" "$fish_file"; do
  [[ -f $file ]] || { echo "no $file" >&2; exit 77; }
done
export PATH="$bin:$PATH"

shells=()
bash_completion=/usr/share/bash-completion/bash_completion
if [[ -r $bash_completion ]]; then
  . "$bash_completion"
  . "$bash_file"
  compopt() { :; }  # only bash's own Tab may set completion options
  shells+=(bash)
else
  echo "bash-completion is not installed: bash left out" >&2
fi
for shell in zsh fish; do
  if command -v $shell >/dev/null; then
    shells+=($shell)
  else
    echo "$shell is not installed: left out" >&2
  fi
done
[[ ${#shells[@]} -gt 0 ]] || exit 77

# bash_offers LINE: what bash's Tab offers at the end of LINE.
bash_offers() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vaultscan vaultscan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}
zsh_offers() { zsh "$here/zsh_offers.zsh" "$zsh_dir" "$1"; }
fish_offers() {
  fish --no-config -c "source $(printf %q "$fish_file"); complete -C $(printf %q "$1")" | cut -f1
}

# offers SHELL LINE: the offers, sorted, one a line, in one form for every shell: without the
# "--option=" that fish repeats and the "/" that marks a folder.
offers() {
  "$1_offers" "$2" | sed -e '/^$/d' -e 's/^--[a-z-]*=//' -e 's|/$||' | sort -u
}
sorted() { printf '%s\n' "$@" | sed '/^$/d' | sort -u; }

failures=0
fail() { echo "FAIL ($shell): $*" >&2; failures=$((failures + 1)); }
expect() {
  local line=$1 want=$2 got
  got=$(offers "$shell" "$line")
  if [[ $got != "$want" ]]; then
    fail "'$line'"
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /' >&2
  fi
}
expect_includes() {
  local line=$1 got w
  got=$(offers "$shell" "$line")
  shift
  for w in "$@"; do
    grep -qxF -- "$w" <<<"$got" || fail "'$line' does not offer $w"
  done
}

. "$here/../../packaging/cli-help.sh"
commands=$(help_subcommands vaultscan)
long_options() { help_options vaultscan "$@" | cut -f1 | tr ' ' '\n' | grep -- '^--' | sort; }
ports=$(vaultscan ports --json | sed -n 's/^ *"\(device\|by_id\)": "\(.*\)",\{0,1\}$/\2/p' | sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/saved" && touch "$work/a.dtf" "$work/B.DTF" "$work/notes.txt" "$work/old.csv"
cd "$work"

for shell in "${shells[@]}"; do
  # Every subcommand, and every option of each, as the help lists them.
  expect "vaultscan " "$(sorted $commands)"
  expect "vaultscan --" "$(sorted --help --version --trace)"
  for c in $commands; do
    expect "vaultscan $c --" "$(long_options "$c")"
  done
  expect "vaultscan g" "get"

  # Values: the allowed ones, none for a number, the ports for --port in every spelling.
  expect "vaultscan export --format " "$(sorted csv json)"
  expect "vaultscan export x.dtf --format=j" "json"
  expect "vaultscan get --retries " ""
  expect "vaultscan get --port " "$ports"
  expect "vaultscan get -p " "$ports"
  expect "vaultscan get --port=" "$ports"
  if help_options vaultscan get | grep -q $'^PORT\tpositional'; then
    expect "vaultscan get " "$ports"
    expect "vaultscan get --out /tmp " "$ports"
  fi

  # Files: .dtf files and folders for the commands that read them, folders for --out, and
  # folders and what the export writes for its output.
  expect "vaultscan info " "$(sorted a.dtf B.DTF saved)"
  expect "vaultscan export --format csv " "$(sorted a.dtf B.DTF saved)"
  expect "vaultscan get --out " "saved"
  expect "vaultscan export a.dtf -o " "$(sorted old.csv saved)"

  # Zones of the database, without its copies under other conventions and its placeholder.
  if [[ -d ${TZDIR:-/usr/share/zoneinfo}/Europe ]]; then
    got=$(offers "$shell" "vaultscan get --tz Europe/Be")
    grep -qx '\(Europe/\)\{0,1\}Berlin' <<<"$got" || fail "'--tz Europe/Be' does not offer Berlin"
    got=$(offers "$shell" "vaultscan get --tz ")
    grep -qx 'UTC' <<<"$got" || fail "'--tz ' does not offer UTC"
    others=$(grep -E '^(posix|right)(/|$)|^(Factory|posixrules)$|[.]' <<<"$got")
    [[ -z $others ]] || fail "'--tz ' offers what is no zone:" $others
  fi
done

# bash counts the words itself (zsh and fish do it for their own completions): an option is
# not offered twice, a flag takes no value whatever notes the help adds to it, and once a
# command has its argument the options follow.
shell=bash
if [[ " ${shells[*]} " == *" bash "* ]]; then
  expect "vaultscan get --json --j" ""
  expect "vaultscan get --json --" "$(long_options get | grep -vx -- --json)"
  for c in $commands; do
    for flag in $(help_options vaultscan "$c" | awk -F'\t' '$2 == "flag" { print $1 }' | grep -o -- '--[^ ]*'); do
      expect_includes "vaultscan $c $flag -" -h
    done
  done
  help_options vaultscan get | grep -q $'^PORT\tpositional' &&
    expect_includes "vaultscan get COM1 " --out --json
  expect "vaultscan ports " "$(help_options vaultscan ports | cut -f1 | tr ' ' '\n' | sort)"
fi

exit $((failures > 0))
