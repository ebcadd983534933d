# Asks zsh's completion system, in an interactive zsh on a pseudo-terminal,
# what it offers at the end of each command line, and prints
# "LINE<TAB>CANDIDATE" lines. compadd is wrapped to record the candidates.
# usage: zsh -f complete-zsh.zsh FUNCTION_DIR DIR LINE...
zmodload zsh/zpty || exit 77
fp=$1 dir=$2; shift 2
out=$(mktemp)
zpty z zsh -f -i
zpty -w z "PS1='' PS2='' RPS1=''; fpath=(${(q)fp} \$fpath); autoload -Uz compinit; compinit -u -D; cd ${(q)dir}"
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi; local -a h; builtin compadd -A h "$@"; print -rl -- $h >> '${(q)out}'; builtin compadd "$@"; }'
# Tab completes through a widget that says when it is done: input typed
# while zsh still completes would cut the completion short.
zpty -w z '_cap_complete() { _main_complete; local r=$?; print -rn -- "__cap_""done__" >/dev/tty; return r; }'
zpty -w z "zle -C cap-complete complete-word _cap_complete; bindkey '^I' cap-complete; zstyle ':completion:*' list-prompt ''"
# Wait for the set-up to finish: typed-ahead input would be lost.
zpty -w z "print -r -- __cap''_ready__"
zpty -r -m z junk '*__cap_ready__*' || exit 1
for line in "$@"; do
  : >$out
  zpty -w -n z "$line"$'\t'
  zpty -r -m z junk '*__cap_done__*' || { print -u2 "no answer for: $line"; exit 1; }
  sort -u $out | sed "s|^|$line\t|"
  zpty -w -n z $'\x15' # kill the line
done
zpty -d z
rm -f $out
