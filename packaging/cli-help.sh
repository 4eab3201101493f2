# Reads a program's command line from its own --help text, so that the man page and the shell
# completion follow every subcommand and option the program has. Sourced by the generators in
# this folder. The help layout is CLI11's: section headings ending in ":" at the left margin,
# entries indented by two spaces, an option's names joined by "," and followed, when it takes
# a value, by one space and its type ("TEXT", "INT:INT in [0 - 100]", "TEXT:{csv,json}").

# The subcommands named in PROGRAM's help, one a line.
help_subcommands() {
  "$1" --help | awk '
    /^[^ ].*:$/ { inside = (tolower($0) == "subcommands:"); next }
    inside && /^  [^ -]/ { print $1 }'
}

# One line per option of PROGRAM [SUBCOMMAND...], in four tab-separated fields: its names
# separated by spaces; "flag", "value", "positional" (one argument) or "positionals" (any
# number); the value's type word ("TEXT", "INT", "UINT", "FLOAT", or a name such as "FILE"),
# empty for a flag; and the allowed values separated by spaces, empty when any value goes.
help_options() {
  "$@" --help | awk '
    BEGIN { OFS = "\t" }
    /^[^ ].*:$/ { section = tolower($0); next }
    section == "subcommands:" || section ~ /^exit/ { next }
    /^  [^ ]/ {
      entry = substr($0, 3)
      split(entry, parts, "  +")          # names and type, then the description
      head = parts[1]
      names = head; sub(/ .*/, "", names)
      type = head; sub(/^[^ ]*/, "", type); sub(/^ /, "", type)
      sub(/ *(REQUIRED|Needs:|Excludes:).*$/, "", type)   # notes on the option, not its value
      word = type; sub(/[ :=].*/, "", word)
      if (section == "positionals:") {
        print names, (type ~ /\.\.\./ ? "positionals" : "positional"), word, ""
        next
      }
      if (names !~ /^-/) next
      gsub(/,/, " ", names)
      choices = ""
      if (match(type, /:\{[^}]*\}/)) {
        choices = substr(type, RSTART + 2, RLENGTH - 3)
        gsub(/,/, " ", choices)
      }
      print names, (type == "" ? "flag" : "value"), word, choices
    }'
}
