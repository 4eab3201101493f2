#!/usr/bin/env bash
# completion_test.sh BIN_DIR COMPLETION: completes command lines the way bash does on Tab and
# compares the offers with what the program itself says: its subcommands and options, the
# devices `vaultscan ports --json` lists, and the .dtf files of a folder.
set -uo pipefail
bin=$1 completion=$2
[[ -f $completion ]] || { echo "no $completion" >&2; exit 77; }
bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $bash_completion ]]; then
  echo "bash-completion is not installed" >&2
  exit 77
fi
. "$bash_completion"
. "$completion"
compopt() { :; }  # only bash's own Tab may set completion options
export PATH="$bin:$PATH"

failures=0
# offers LINE: what Tab offers at the end of LINE, sorted, one a line.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vaultscan vaultscan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
sorted() { printf '%s\n' "$@" | sed '/^$/d' | sort; }
expect() {
  local line=$1 want=$2 got
  got=$(offers "$line")
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line'" >&2
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /' >&2
    failures=$((failures + 1))
  fi
}
expect_includes() {
  local line=$1 got
  got=$(offers "$line")
  shift
  for w in "$@"; do
    grep -qxF -- "$w" <<<"$got" || { echo "FAIL: '$line' does not offer $w" >&2; failures=$((failures + 1)); }
  done
}

. "$(dirname "$0")/../../packaging/cli-help.sh"
commands=$(help_subcommands vaultscan)

# Every subcommand, and every option of each, as the help lists them.
expect "vaultscan " "$(sorted $commands)"
expect "vaultscan --" "$(sorted --help --version)"
for c in $commands; do
  expect "vaultscan $c --" "$(help_options vaultscan "$c" | cut -f1 | tr ' ' '\n' | grep -- '^--' | sort)"
done
expect "vaultscan g" "get"
expect "vaultscan get --json --j" ""
expect "vaultscan get --json --" "$(help_options vaultscan get | cut -f1 | tr ' ' '\n' | grep -- '^--' | grep -vx -- --json | sort)"
# A flag takes no value: after it come the options again, whatever notes the help adds to it.
for c in $commands; do
  for flag in $(help_options vaultscan "$c" | awk -F'\t' '$2 == "flag" { print $1 }' | grep -o -- '--[^ ]*'); do
    expect_includes "vaultscan $c $flag -" -h
  done
done

# Values: the allowed ones, none for a number, the ports for --port in both spellings.
expect "vaultscan export --format " "$(sorted csv json)"
expect "vaultscan export x.dtf --format=j" "json"
expect "vaultscan get --retries " ""
ports=$(vaultscan ports --json | sed -n 's/^ *"\(device\|by_id\)": "\(.*\)",\{0,1\}$/\2/p' | sort)
expect "vaultscan get --port " "$ports"
expect "vaultscan get -p " "$ports"
expect "vaultscan get --port=" "$ports"
if help_options vaultscan get | grep -q $'^PORT\tpositional'; then
  expect "vaultscan get " "$ports"
  expect "vaultscan get --out /tmp " "$ports"
  expect_includes "vaultscan get COM1 " --out --json
fi

# Files: .dtf files and folders for the commands that read them, folders for --out.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/saved" && touch "$work/a.dtf" "$work/B.DTF" "$work/notes.txt"
cd "$work"
expect "vaultscan info " "$(sorted a.dtf B.DTF saved)"
expect "vaultscan export --format csv " "$(sorted a.dtf B.DTF saved)"
expect "vaultscan get --out " "saved"
expect "vaultscan ports " "$(help_options vaultscan ports | cut -f1 | tr ' ' '\n' | sort)"
[[ -d /usr/share/zoneinfo/Europe ]] && vaultscan get --help | grep -q -- '--tz' &&
  expect_includes "vaultscan get --tz Europe/Be" "Europe/Berlin"

exit $((failures > 0))
