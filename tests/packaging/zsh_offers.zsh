#!/usr/bin/env zsh
# SPDX-License-Identifier: GPL-3.0-or-later
# zsh_offers.zsh FPATH_DIR LINE: what Tab offers at the end of LINE in an interactive zsh whose
# completion functions include those of FPATH_DIR, one a line, sorted.
zmodload zsh/zpty || exit 77
dir=$1 line=$2
out=$(mktemp) || exit 1
zpty z zsh -f -i
zpty -w z "bindkey -e; unsetopt autolist; fpath=(${(q)dir} \$fpath)"
zpty -w z "autoload -Uz compinit && compinit -u -D"
# Every match a completion function adds is written down as well; the calls that only
# compute (-O, -A, -D) add nothing.
zpty -w z "compadd() { if (( ! \${@[(I)-[OAD]]} )); then local -a hits; builtin compadd -A hits \"\$@\"; print -rl -- \$hits >>${(q)out}; fi; builtin compadd \"\$@\"; }"
# Ctrl-X after the Tab says that the completion is over.
zpty -w z "offered() { print -r -- '-- offered' >>${(q)out} }; zle -N offered; bindkey '^X' offered"
zpty -w -n z "$line"$'\t\C-x'
for i in {1..200}; do
  grep -qx -- '-- offered' $out && break
  sleep 0.05
done
zpty -w -n z $'\C-u'
zpty -w z "exit"
while zpty -r z chunk; do :; done
zpty -d z 2>/dev/null
grep -vx -- '-- offered' $out | sort -u
rm -f $out
