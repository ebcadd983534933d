# bash completion for cmbtool                                 -*- shell-script -*-
# Plain bash: works with or without the bash-completion package's helpers.

# The options of each command (-h and --help go with all); a trailing "="
# marks an option that takes a value.
declare -gA _cmbtool_options=(
    [list]='-l --long -v --verbose -0 --null --json --tree -T= --files-from= --encoding='
    [extract]='-C= --directory= --auto-folder -O --to-stdout -k --keep-old-files --skip-old-files -q --quiet -v --verbose --exclude= --strip-components= -T= --files-from= --null --encoding='
    [cat]='-T= --files-from= --null --encoding='
    [verify]='--encoding='
    [create]='-C= --directory= --data= --encoding= --like= -q --quiet'
    [update]='-C= --directory= --compact --drop-unreadable --encoding= -q --quiet -v --verbose'
    [delete]='--compact --drop-unreadable --encoding= -q --quiet -v --verbose'
    [rename]='--compact --drop-unreadable --encoding= -q --quiet -v --verbose'
    [compact]='--drop-unreadable --encoding= -q --quiet -v --verbose'
    [mount]='-f --foreground -o= --encoding='
    [help]=''
)

# Completes the value of option $1 from the word $2, for command $3.
_cmbtool_value()
{
    case $1 in
        -C | --directory) compopt -o filenames; COMPREPLY=($(compgen -d -- "$2")) ;;
        --like) _cmbtool_index "$2" ;;
        --data | -T | --files-from) compopt -o filenames; COMPREPLY=($(compgen -f -- "$2")) ;;
        -o) COMPREPLY=($(compgen -W $'allow_other\nallow_root\nnonempty\ndefault_permissions' -- "$2")) ;;
        --encoding)
            local values=$'auto\ncp932\nutf-8'
            [ "$3" = create ] && values=$'cp932\nutf-8' # what it writes; no guessing
            COMPREPLY=($(compgen -W "$values" -- "$2")) ;;
        *) COMPREPLY=() ;; # a pattern or a number: nothing to offer
    esac
}

# Index files (*.cmb in any case) and the folders that may hold them.
_cmbtool_index()
{
    compopt -o filenames
    COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X '!*.[cC][mM][bB]' -- "$1"))
}

# The word $1 as the command will see it, in REPLY: without its quotes or
# backslash escapes, and with a leading ~ as the home folder.
_cmbtool_dequote()
{
    REPLY=$1
    case $REPLY in
        \'*) REPLY=${REPLY#\'}; REPLY=${REPLY%\'} ;;
        \"*) REPLY=${REPLY#\"}; REPLY=${REPLY%\"} ;;
        *)
            local plain= i
            for ((i = 0; i < ${#REPLY}; i++)); do
                [[ ${REPLY:i:1} == \\ ]] && ((i++))
                plain+=${REPLY:i:1}
            done
            REPLY=$plain
            [[ $REPLY == \~/* || $REPLY == \~ ]] && REPLY=$HOME${REPLY#\~} ;;
    esac
}

# The entry names of the index $1 that begin with the word $2 (case
# ignored, as cmbtool matches names), quoted for the command line. cmbtool
# itself lists them, so the index's encoding is read as cmbtool reads it.
_cmbtool_entries()
{
    local index name
    _cmbtool_dequote "$1"; index=$REPLY
    _cmbtool_dequote "$2"
    [ -f "$index" ] || return
    while IFS= read -r -d '' name; do
        COMPREPLY+=("$(printf '%q' "$name")")
    done < <(cmbtool list -0 -- "$index" "$REPLY*" 2>/dev/null)
}

# True when option $2 of command $1 takes a value.
_cmbtool_takes_value()
{
    [[ " ${_cmbtool_options[$1]} " == *" $2= "* ]]
}

_cmbtool()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    COMPREPLY=()

    # bash splits "--encoding=utf" at "=": the value is completed on its own.
    if [[ $cur == = ]]; then
        prev=$cur
        cur=
    fi

    # The command is the first word that is not an option; then count the
    # operands before the cursor, leaving out option values.
    local command= operands=0 options_end= i=1 word index=
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        if [ -z "$command" ]; then
            [[ $word == -* ]] || command=$word
        elif [[ -z $options_end && $word == -- ]]; then
            options_end=1
        elif [[ -z $options_end && $word == -* ]]; then
            if _cmbtool_takes_value "$command" "$word"; then
                if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                    ((i += 1))
                fi
                ((i += 1))
            fi
        else
            ((operands == 0)) && index=$word
            ((operands += 1))
        fi
        ((i += 1))
    done

    if [ -z "$command" ]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W $'-h\n--help\n-v\n--version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(printf '%s\n' "${!_cmbtool_options[@]}")" -- "$cur"))
        fi
        return
    fi
    [ -n "${_cmbtool_options[$command]+set}" ] || return

    # The value of an option, given as "--opt=value" or "--opt value".
    local option=$prev
    [[ $prev == = ]] && option=${COMP_WORDS[COMP_CWORD - 2]}
    if [[ $prev == = || ($prev == -* && $cur != -*) ]] && _cmbtool_takes_value "$command" "$option"; then
        _cmbtool_value "$option" "$cur" "$command"
        return
    fi

    if [[ -z $options_end && $cur == -* ]]; then
        local word words=(-h --help)
        for word in ${_cmbtool_options[$command]// /$'\n'}; do
            [[ $word == -?= ]] && word=${word%=} # "-C DIR", not "-C=DIR"
            words+=("$word")
        done
        COMPREPLY=($(compgen -W "$(printf '%s\n' "${words[@]}")" -- "$cur"))
        # "--encoding=" waits for its value.
        ((${#COMPREPLY[@]} == 1)) && [[ $COMPREPLY == *= ]] && compopt -o nospace
        return
    fi

    case $command in
        help) ((operands == 0)) && COMPREPLY=($(compgen -W "$(printf '%s\n' "${!_cmbtool_options[@]}")" -- "$cur")) ;;
        create | update)
            if ((operands == 0)); then
                _cmbtool_index "$cur"
            else
                compopt -o filenames
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        mount)
            if ((operands == 0)); then
                _cmbtool_index "$cur"
            elif ((operands == 1)); then
                compopt -o filenames
                COMPREPLY=($(compgen -d -- "$cur"))
            fi ;;
        verify) ((operands == 0)) && _cmbtool_index "$cur" ;;
        *) # INDEX, then the names in it
            if ((operands == 0)); then
                _cmbtool_index "$cur"
            else
                _cmbtool_entries "$index" "$cur"
            fi ;;
    esac
}
complete -F _cmbtool cmbtool
