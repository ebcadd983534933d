#!/usr/bin/env bash
# Asks a bash completion script what it offers for each command line, as bash
# would at the end of that line, and prints "LINE<TAB>CANDIDATE" lines.
# usage: complete-bash.sh SCRIPT DIR LINE...
# No "set -e" or "-u": interactive shells run completions without them.
script=$1
cd "$2" || exit 1
shift 2
source "$script" || exit 1
complete -p cmbtool >/dev/null || { echo "$script does not complete cmbtool" >&2; exit 1; }
compopt() { :; } # only valid while bash itself completes
for line in "$@"; do
  # Split into words at blanks and at "=", as COMP_WORDBREAKS does.
  words=()
  read -ra parts <<<"$line"
  for w in "${parts[@]}"; do
    while [[ $w == *=* ]]; do words+=("${w%%=*}" "="); w=${w#*=}; done
    [ -z "$w" ] || words+=("$w")
  done
  [[ $line == *" " || $line == *= ]] && words+=("")
  COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _cmbtool cmbtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  for c in "${COMPREPLY[@]}"; do printf '%s\t%s\n' "$line" "$c"; done
done
