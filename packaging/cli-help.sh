# Reads a program's command line from its own --help text, so that the man page and the shell
# completion follow every subcommand and option the program has. Sourced by the generators in
# this folder. The help layout is CLI11's: section headings ending in ":" at the left margin,
# entries indented by two spaces, an option's names joined by "," and followed, when it takes
# a value, by one space and its type: the name of its value ("N", "FILE") or its allowed values
# ("csv|json") in vaultscan's own help, the parser's type words ("TEXT", "INT:INT in [0 -
# 100]", "TEXT:{csv,json}") in the emulator's.

# The name of an option's value, for the man page and the completion: the help's own name
# (FILE, ZONE, DIR, TIME, SECONDS...), or for the parser's generic type words N for a number
# and the option's long name for a text (--name NAME, --output OUTPUT).
help_awk_value_name='
  function value_name(names, type, text,   word, count, parts, long) {
    word = type; sub(/[ :=.].*/, "", word)
    if (word !~ /^(TEXT|INT|UINT|FLOAT|NUMBER|DOUBLE|BOOLEAN|ENUM)$/) return word
    if (word ~ /INT|FLOAT|NUMBER|DOUBLE/) return "N"
    count = split(names, parts, /[, ]/)
    long = parts[count]; sub(/^-+/, "", long); long = toupper(long)
    # The description may call it by a shorter name: "--output: Write to OUT".
    count = split(text, parts, /[^A-Z]+/)
    for (word = 1; word <= count; word++)
      if (length(parts[word]) > 1 && index(long, parts[word]) == 1) return parts[word]
    return long
  }'
# The subcommands named in PROGRAM's help, one a line.
help_subcommands() {
  help_subcommand_summaries "$1" | cut -f1
}

# The subcommands with what each does: the name, a tab, and its line of the help.
help_subcommand_summaries() {
  "$1" --help | awk '
    /^[^ ].*:$/ { inside = (tolower($0) == "subcommands:"); next }
    inside && /^  [^ -]/ { name = $1; sub(/^  [^ ]+ +/, ""); print name "\t" $0 }'
}

# One line per option of PROGRAM [SUBCOMMAND...], in five tab-separated fields: its names
# separated by spaces; "flag", "value", "positional" (one argument) or "positionals" (any
# number); the value's name (see value_name above: FILE, ZONE, N, OUT...), empty for a flag;
# the allowed values separated by spaces, empty when any value goes; and its
# description, on one line.
help_options() {
  "$@" --help | awk "$help_awk_value_name"'
    BEGIN { OFS = "\t" }
    function flush() { if (row != "") print row, text; row = "" }
    /^[^ ].*:$/ { flush(); section = tolower($0); next }
    section == "subcommands:" || section ~ /^exit/ { next }
    /^   +[^ ]/ && row != "" {               # the description, or more of it, on a line below
      line = $0; sub(/^ +/, "", line)
      text = (text == "" ? line : text " " line)
      next
    }
    /^  [^ ]/ {
      flush()
      entry = substr($0, 3)
      split(entry, parts, "  +")          # names and type, then the description
      head = parts[1]
      text = parts[2]
      names = head; sub(/ .*/, "", names)
      type = head; sub(/^[^ ]*/, "", type); sub(/^ /, "", type)
      sub(/ *(REQUIRED|Needs:|Excludes:).*$/, "", type)   # notes on the option, not its value
      word = value_name(names, type, text)
      if (section == "positionals:") {
        row = names OFS (type ~ /\.\.\./ ? "positionals" : "positional") OFS word OFS ""
        next
      }
      if (names !~ /^-/) next
      gsub(/,/, " ", names)
      choices = ""
      if (match(type, /:\{[^}]*\}/)) {
        choices = substr(type, RSTART + 2, RLENGTH - 3)
        gsub(/,/, " ", choices)
      } else if (type ~ /^[a-z0-9-]+(\|[a-z0-9-]+)+$/) {   # allowed values, as in csv|json
        choices = type
        gsub(/\|/, " ", choices)
      }
      row = names OFS (type == "" ? "flag" : "value") OFS word OFS choices
      next
    }
    { flush() }
    END { flush() }'
}

# PROGRAM [SUBCOMMAND...]'s help as its man page shows it: each option with the name of its
# value instead of the parser's type words ("--retries N", not "--retries INT:INT in [0 -
# 100]"), the allowed values as "csv|json", and the range, the default and the parser's notes
# (required, not with another option) at the end of its description. Help that is not laid
# out by the command-line parser (names joined by ", ") is passed on as it is.
help_for_man() {
  "$@" --help | awk "$help_awk_value_name"'
    function flush(   line) {
      if (head == "") return
      if (notes ~ /^ [A-Z]/ && text !~ /[.!?]$/) text = text "."
      line = "  " head
      if (length(line) >= 30) { print line; line = "" }
      printf "%-30s%s\n", line, text notes
      head = ""
    }
    /^[^ ].*:$/ { flush(); section = tolower($0); print; next }
    section == "subcommands:" || section ~ /^exit/ { print; next }
    /^   +[^ ]/ && head != "" { line = $0; sub(/^ +/, "", line); text = (text == "" ? line : text " " line); next }
    /^  -[^ ]*, / { flush(); print; next }
    /^  [^ ]/ {
      flush()
      entry = substr($0, 3)
      split(entry, parts, "  +")
      names = parts[1]; sub(/ .*/, "", names)
      type = parts[1]; sub(/^[^ ]*/, "", type); sub(/^ /, "", type)
      text = parts[2]; notes = ""; about = ""
      type = " " type
      if (match(type, / Excludes: .*/)) {
        notes = " Not with " substr(type, RSTART + 11) "."; type = substr(type, 1, RSTART - 1)
      }
      if (match(type, / Needs: .*/)) {
        notes = " Needs " substr(type, RSTART + 8) "." notes; type = substr(type, 1, RSTART - 1)
      }
      required = sub(/ REQUIRED$/, "", type)
      if (required && section != "positionals:") notes = notes " Required."
      many = sub(/ \.\.\.$/, "", type)
      sub(/^ /, "", type)
      if (match(type, / in \[[^]]*\]/)) {
        about = substr(type, RSTART + 5, RLENGTH - 6); sub(/ - /, " to ", about)
      }
      if (match(type, /=[^ ]*$/)) {
        if (text !~ /default/) about = (about == "" ? "" : about "; ") "default: " substr(type, RSTART + 1)
        type = substr(type, 1, RSTART - 1)
      }
      if (about != "") notes = " (" about ")" notes
      if (section == "positionals:") {
        head = names (many ? "..." : "")
      } else {
        if (type == "") value = ""
        else if (match(type, /:\{[^}]*\}/)) { value = substr(type, RSTART + 2, RLENGTH - 3); gsub(/,/, "|", value) }
        else value = value_name(names, type, text)
        head = names (value == "" ? "" : " " value (many ? "..." : ""))
      }
      next
    }
    { flush(); print }
    END { flush() }'
}
