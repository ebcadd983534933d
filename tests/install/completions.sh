#!/usr/bin/env bash
# The installed completions for bash, zsh and fish parse, and each offers
# every command and every option that cmbtool's help lists, option values,
# folders for -C, index files (*.cmb in any case) for INDEX and, after it,
# the entry names in that index, which cmbtool lists. zsh and fish
# are checked where installed (scripts/install-deps.sh test).
# usage: completions.sh STAGE   env: BINDIR DATADIR
source "$(dirname "$0")/common.sh"
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
cmbtool=$stage/$BINDIR/cmbtool
bash_file=$stage/$DATADIR/bash-completion/completions/cmbtool
zsh_dir=$stage/$DATADIR/zsh/vendor-completions
fish_dir=$stage/$DATADIR/fish/vendor_completions.d

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/work/sub"
touch "$tmp/work/a.cmb" "$tmp/work/B.CMB" "$tmp/work/notes.txt"
# Entry names come from the index alone: no data file is needed.
printf '[BinaryCombineData]\r\ne.bin\r\n\r\n[readme.txt]\r\n0\r\n1\r\n\r\n[docs\\guide.txt]\r\n1\r\n1\r\n\r\n[other.dat]\r\n2\r\n1\r\n' >"$tmp/work/sub/e.cmb"

# Commands are the "  name  ..." lines of the Commands section of the help.
commands=$("$cmbtool" --help | sed -n '/^Commands:/,/^$/p' | sed -nE 's/^  ([a-z]+)( .*)?$/\1/p')
[ -n "$commands" ] || fail "found no commands in 'cmbtool --help'"

# Each row: a command line, then what must be offered at its end ("=" first:
# exactly that, otherwise at least that).
rows=("cmbtool |$(echo $commands)"
      "cmbtool help |$(echo $commands)"
      "cmbtool -|=-h --help -v --version"
      "cmbtool extract --encoding=|=auto cp932 utf-8"
      "cmbtool list --encoding |=auto cp932 utf-8"
      "cmbtool create --encoding=|=cp932 utf-8"
      "cmbtool extract -C |=sub"
      "cmbtool extract --directory=|=sub"
      "cmbtool list |=B.CMB a.cmb sub"
      "cmbtool extract -C sub --encoding=utf-8 |=B.CMB a.cmb sub"
      "cmbtool create --like=|=B.CMB a.cmb sub"
      "cmbtool list sub/e.cmb |=readme.txt docs\\guide.txt other.dat"
      "cmbtool extract -C sub -v sub/e.cmb readme.txt |=readme.txt docs\\guide.txt other.dat"
      "cmbtool cat --encoding utf-8 sub/e.cmb doc|=docs\\guide.txt")
for cmd in $commands; do
  [ "$cmd" = help ] && continue
  rows+=("cmbtool $cmd -|$(echo $(help_options "$cmbtool" "$cmd"))")
done

check_shell() { # NAME ANSWERS ("LINE<TAB>CANDIDATE" lines)
  local name=$1 answers=$2 row line want got missing
  for row in "${rows[@]}"; do
    line=${row%%|*} want=${row#*|}
    # fish offers "--encoding=utf-8" where the others offer "utf-8"; bash
    # offers "--encoding=" for an option that takes a value; folders end in "/".
    got=$(awk -F'\t' -v l="$line" '$1 == l && $2 != "" { print $2 }' <<<"$answers" |
          sed -E 's|^(--[a-z-]+)=$|\1|; s|^--[a-z-]+=||; s|/$||' | sort -u)
    if [[ $want == =* ]]; then
      [ "$(echo $got)" = "$(echo $(tr ' ' '\n' <<<"${want#=}" | sort -u))" ] ||
        fail "$name: '$line' offers '$(echo $got)', expected '${want#=}'"
    else
      missing=$(comm -23 <(tr ' ' '\n' <<<"$want" | sort -u) <(echo "$got"))
      [ -z "$missing" ] || fail "$name: '$line' does not offer $(echo $missing)"
    fi
  done
}
lines=()
for row in "${rows[@]}"; do lines+=("${row%%|*}"); done

bash -n "$bash_file" || fail "bash: $bash_file does not parse"
# bash and zsh offer the words as they go on the command line:
# docs\\guide.txt for the entry docs\guide.txt, as for file names.
unquote() { perl -pe 's/\t\K(.*)/my $word = $1; $word =~ s{\\(.)}{$1}g; $word/e'; }
check_shell bash "$(PATH=$stage/$BINDIR:$PATH bash "$here/complete-bash.sh" "$bash_file" "$tmp/work" "${lines[@]}" | unquote)"

if command -v zsh >/dev/null; then
  zsh -n "$zsh_dir/_cmbtool" || fail "zsh: _cmbtool does not parse"
  # Debian's zsh looks in /usr/share/zsh/vendor-completions.
  zsh -f -c 'print -l $fpath' | grep -x "/usr/$DATADIR/zsh/vendor-completions" >/dev/null ||
    fail "zsh: $DATADIR/zsh/vendor-completions is not in zsh's fpath below /usr"
  check_shell zsh "$(PATH=$stage/$BINDIR:$PATH HOME=$tmp/home zsh -f "$here/complete-zsh.zsh" "$zsh_dir" "$tmp/work" "${lines[@]}" | unquote)"
else
  echo "zsh is not installed: its completion is not checked" >&2
fi

if command -v fish >/dev/null; then
  fish -n "$fish_dir/cmbtool.fish" || fail "fish: cmbtool.fish does not parse"
  # Found as fish finds vendor completions: below XDG_DATA_DIRS, for a
  # command on the PATH.
  answers=$(for line in "${lines[@]}"; do
    (cd "$tmp/work" &&
     PATH=$stage/$BINDIR:$PATH HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config \
     XDG_DATA_HOME=$tmp/data XDG_DATA_DIRS=$stage/$DATADIR fish -c 'complete -C $argv[1]' "$line") |
      cut -f1 | sed "s|^|$line\t|"
  done)
  check_shell fish "$answers"
else
  echo "fish is not installed: its completion is not checked" >&2
fi
finish
