# SPDX-License-Identifier: GPL-3.0-or-later
# What the completions above call: the serial ports, the time zones and the files to offer.

# The serial devices `vaultscan ports` finds, by their device and by-id names.
function __vaultscan_ports
    set -l program (commandline -opc)[1]
    command $program ports 2>/dev/null | awk '/^\// { print $1 } /^  by-id: / { print $2 }'
end

# IANA time zone names from the database the program reads (TZDIR, else /usr/share/zoneinfo).
# Its other files (tables, the posix/ and right/ copies, Factory) are no zones to offer.
function __vaultscan_zones
    set -l zoneinfo /usr/share/zoneinfo
    set -q TZDIR[1]; and test -n "$TZDIR"; and set zoneinfo $TZDIR
    test -d $zoneinfo; or return
    set -l skip (string join '|' $__vaultscan_zone_skip)
    find -L $zoneinfo -type f 2>/dev/null | string replace -- $zoneinfo/ '' |
        string match -rv -- "^($skip)(/|\$)|\.|(^|/)[a-z]"
end

# Folders, and files with one of the given extensions in either case.
function __vaultscan_files
    set -l extensions (string join '|' $argv)
    complete -C "__fish_command_without_completions "(commandline -ct) |
        string replace -r '\t.*' '' | string match -ri -- "^.*(?:/|\.(?:$extensions))\$"
end
