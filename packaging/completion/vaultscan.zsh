# SPDX-License-Identifier: GPL-3.0-or-later
# What follows the tables: completing a vaultscan command line in zsh. The first word that is
# not an option is the command; the rest is completed from that command's specs.

# The serial devices `vaultscan ports` finds, by their device and by-id names.
_vaultscan_ports() {
    local -a ports
    ports=(${(f)"$(_call_program ports $_vaultscan_program ports 2>/dev/null |
        awk '/^\// { print $1 } /^  by-id: / { print $2 }')"})
    _wanted ports expl port compadd -a ports
}

# IANA time zone names, completed one folder at a time (Europe/, then Europe/Berlin), from
# the database the program reads (TZDIR, else /usr/share/zoneinfo). Its other files (tables,
# the posix/ and right/ copies, Factory) are no zones to offer.
_vaultscan_zones() {
    local zoneinfo=${TZDIR:-/usr/share/zoneinfo}
    local skip="(${(j:|:)_vaultscan_zone_skip})(|/*)"
    local -a zones
    zones=($zoneinfo/**/*(-.N))
    zones=(${zones#$zoneinfo/})
    zones=(${zones:#${~skip}})
    zones=(${zones:#(*.*|[a-z]*|*/[a-z]*)})
    _wanted zones expl 'time zone' _multi_parts / zones
}

# Folders, and files with one of the given extensions in either case.
_vaultscan_files() {
    _files -g "*.(#i)(${(j:|:)@})(-.)"
}

_vaultscan() {
    local curcontext=$curcontext state state_descr line _vaultscan_program=$words[1]
    local -a reply
    typeset -A opt_args
    _vaultscan_specs ""
    _arguments -C : $reply ':command:_vaultscan_commands' '*::argument:->argument' && return
    [[ $state == argument ]] || return 1
    curcontext=${curcontext%:*:*}:vaultscan-$words[1]:
    _vaultscan_specs $words[1]
    (( $#reply )) || return 1
    _arguments -s -S : $reply
}

_vaultscan "$@"
