# What follows the tables: completing a vaultscan command line. The first word that is not an
# option is the command (the program's own options take no value). After an option that takes
# a value comes that value. Otherwise the command's argument, while it still takes one (.dtf
# files, or a port), and its options.

# The serial devices `vaultscan ports` finds, by their device and by-id names.
_vaultscan_ports() {
    local ports
    ports=$("$1" ports 2>/dev/null | awk '/^\// { print $1 } /^  by-id: / { print $2 }')
    COMPREPLY=($(compgen -W "$ports" -- "$cur"))
    __ltrim_colon_completions "$cur"
}

# IANA time zone names, completed one folder at a time (Europe/, then Europe/Berlin), from
# the database the program reads (TZDIR, else /usr/share/zoneinfo). Its other files (tables,
# the posix/ and right/ copies, Factory) are no zones to offer.
_vaultscan_zones() {
    local zoneinfo=${TZDIR:-/usr/share/zoneinfo} zone
    [[ -d $zoneinfo ]] || return
    COMPREPLY=()
    while IFS= read -r zone; do
        [[ " $_vaultscan_zone_skip " == *" $zone "* || ${zone##*/} == [a-z]* ]] && continue
        if [[ -d $zoneinfo/$zone ]]; then
            COMPREPLY+=("$zone/")
        elif [[ $zone != *.* ]]; then
            COMPREPLY+=("$zone")
        fi
    done < <(cd "$zoneinfo" && compgen -f -- "$cur")
    [[ ${COMPREPLY[*]} == */* ]] && compopt -o nospace
}

# Offers what KIND names (see the tables above): PROGRAM KIND [VALUES or EXTENSIONS].
_vaultscan_offer() {
    case $2 in
        choices) COMPREPLY=($(compgen -W "$3" -- "$cur")) ;;
        port) _vaultscan_ports "$1" ;;
        zone) _vaultscan_zones ;;
        folder) _filedir -d ;;
        files) _filedir "${3// /|}" ;;
        file) _filedir ;;
        *) ;; # numbers, times, durations, texts: nothing to offer
    esac
}

_vaultscan() {
    local cur prev words cword split
    _init_completion -s || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(_vaultscan_options "")" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_vaultscan_commands" -- "$cur"))
        fi
        return
    fi

    local value kind rest
    value=$(_vaultscan_value "$command" "$prev")
    if [[ -n $value ]]; then
        read -r kind rest <<<"$value"
        _vaultscan_offer "$1" "$kind" "$rest"
        return
    fi
    $split && return

    # Arguments already given: words after the command that are neither options nor their
    # values.
    local count given=0
    read -r count kind rest <<<"$(_vaultscan_argument "$command")"
    for ((i++; i < cword; i++)); do
        if [[ ${words[i]} == -* ]]; then
            [[ ${words[i]} != *=* && -n $(_vaultscan_value "$command" "${words[i]}") ]] && ((i++))
        else
            ((given++))
        fi
    done
    if [[ $cur != -* && -n $count ]] && [[ $count == many || $given -eq 0 ]]; then
        _vaultscan_offer "$1" "$kind" "$rest"
    else
        # Options already on the line are not offered again.
        local option unused=()
        for option in $(_vaultscan_options "$command"); do
            [[ " ${words[*]:1:cword-1} " == *" $option "* ]] || unused+=("$option")
        done
        COMPREPLY=($(compgen -W "${unused[*]}" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    fi
} && complete -F _vaultscan vaultscan
