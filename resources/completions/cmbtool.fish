# fish completion for cmbtool

set -l commands list extract cat verify create update delete rename compact mount help
set -l reading list extract cat verify update delete rename compact mount
set -l editing update delete rename compact

# The token being completed, without an "--option=" before it.
function __cmbtool_token
    string replace -r -- '^--[^=]*=' '' (commandline -ct)
end

function __cmbtool_folders
    __fish_complete_directories (__cmbtool_token)
end

# Index files (*.cmb in any case) and folders.
function __cmbtool_index
    set -l token (__cmbtool_token)
    __fish_complete_directories $token
    for f in $token*
        string match -qi -- '*.cmb' $f; and test -f $f; and echo $f
    end
end

# The index on the line: the first word after the command that is neither
# an option nor the value of one.
function __cmbtool_given_index
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l command ''
    set -l skip 0
    for token in $tokens
        if test $skip = 1
            set skip 0
        else if test -z "$command"
            string match -q -- '-*' $token; or set command $token
        else
            switch $token
                case -C --directory -T --files-from --exclude --strip-components --encoding
                    set skip 1
                case '-*'
                case '*'
                    echo $token
                    return 0
            end
        end
    end
    return 1
end

# The entry names of that index, listed by cmbtool itself.
function __cmbtool_entries
    set -l index (__cmbtool_given_index); or return
    set index (string replace -r '^~' $HOME -- $index)
    test -f "$index"; or return
    cmbtool list -0 -- $index 2>/dev/null | string split0
end

complete -c cmbtool -f
complete -c cmbtool -n "__fish_use_subcommand" -s h -l help -d 'Show help'
complete -c cmbtool -n "__fish_use_subcommand" -s v -l version -d 'Show the version'
complete -c cmbtool -n "__fish_use_subcommand" -a list -d 'Print the entry names'
complete -c cmbtool -n "__fish_use_subcommand" -a extract -d 'Write the entries into a folder'
complete -c cmbtool -n "__fish_use_subcommand" -a cat -d 'Write entries to standard output'
complete -c cmbtool -n "__fish_use_subcommand" -a verify -d 'Check the data file and the entries'
complete -c cmbtool -n "__fish_use_subcommand" -a create -d 'Write an index and its data file'
complete -c cmbtool -n "__fish_use_subcommand" -a update -d 'Add or replace entries from files'
complete -c cmbtool -n "__fish_use_subcommand" -a delete -d 'Remove entries'
complete -c cmbtool -n "__fish_use_subcommand" -a rename -d 'Rename an entry or a folder'
complete -c cmbtool -n "__fish_use_subcommand" -a compact -d 'Write the data file afresh without unused bytes'
complete -c cmbtool -n "__fish_use_subcommand" -a mount -d 'Show the archive as a read-only folder'
complete -c cmbtool -n "__fish_use_subcommand" -a help -d 'Show the help of a command'

complete -c cmbtool -n "__fish_seen_subcommand_from help" -a "$commands"
complete -c cmbtool -n "__fish_seen_subcommand_from $commands; and not __fish_seen_subcommand_from help" -s h -l help -d 'Show help'
complete -c cmbtool -n "__fish_seen_subcommand_from $reading; and not __cmbtool_given_index" -a "(__cmbtool_index)"
complete -c cmbtool -n "__fish_seen_subcommand_from list extract cat; and __cmbtool_given_index" -a "(__cmbtool_entries)"
complete -c cmbtool -n "__fish_seen_subcommand_from list extract cat" -s T -l files-from -r -F -d 'Take the names from a file, - for standard input'
complete -c cmbtool -n "__fish_seen_subcommand_from extract cat" -l null -d 'Names in -T files ended by NUL bytes'
complete -c cmbtool -n "__fish_seen_subcommand_from $reading" -l encoding -x -a "auto cp932 utf-8" -d 'How the index is decoded'

# list
complete -c cmbtool -n "__fish_seen_subcommand_from list" -s l -l long -d 'Offset, size and name per line'
complete -c cmbtool -n "__fish_seen_subcommand_from list" -s v -l verbose -d 'Offset, size and name in columns'
complete -c cmbtool -n "__fish_seen_subcommand_from list" -s 0 -l null -d 'Names ended by NUL bytes, also with -T'
complete -c cmbtool -n "__fish_seen_subcommand_from list" -l json -d 'A JSON object with a version and the entries'
complete -c cmbtool -n "__fish_seen_subcommand_from list" -l tree -d 'The folders as an indented tree'

# extract
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -s C -l directory -x -a "(__cmbtool_folders)" -d 'Extract into this folder'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -l auto-folder -d 'Extract into a new folder named after the index'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -s O -l to-stdout -d 'Write the entries to standard output'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -s k -l keep-old-files -d 'Keep existing files, reported as failures'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -l skip-old-files -d 'Leave existing files alone silently'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -s q -l quiet -d 'Print only errors'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -s v -l verbose -d 'Print each name as it is written'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -l exclude -x -d 'Leave out the entries matching a pattern'
complete -c cmbtool -n "__fish_seen_subcommand_from extract" -l strip-components -x -d 'Drop leading folders from the names'

# create
complete -c cmbtool -n "__fish_seen_subcommand_from create" -F
complete -c cmbtool -n "__fish_seen_subcommand_from create" -s C -l directory -x -a "(__cmbtool_folders)" -d 'Take the files from this folder'
complete -c cmbtool -n "__fish_seen_subcommand_from create" -l data -r -d 'Name of the data file'
complete -c cmbtool -n "__fish_seen_subcommand_from create" -l encoding -x -a "cp932 utf-8" -d 'How the index is written'
complete -c cmbtool -n "__fish_seen_subcommand_from create" -l like -x -a "(__cmbtool_index)" -d 'Repack in the order and spelling of an index'
complete -c cmbtool -n "__fish_seen_subcommand_from create" -s q -l quiet -d 'Print only errors'

# update, delete, rename, compact
complete -c cmbtool -n "__fish_seen_subcommand_from update" -F
complete -c cmbtool -n "__fish_seen_subcommand_from update" -s C -l directory -x -a "(__cmbtool_folders)" -d 'Take the files from this folder'
complete -c cmbtool -n "__fish_seen_subcommand_from update delete rename" -l compact -d 'Write a fresh data file'
complete -c cmbtool -n "__fish_seen_subcommand_from $editing" -l drop-unreadable -d 'Leave out entries that cannot be read'
complete -c cmbtool -n "__fish_seen_subcommand_from $editing" -s q -l quiet -d 'Print only errors'
complete -c cmbtool -n "__fish_seen_subcommand_from $editing" -s v -l verbose -d 'Print each change'
# mount
complete -c cmbtool -n "__fish_seen_subcommand_from mount" -s f -l foreground -d 'Stay in the foreground until unmounted'
complete -c cmbtool -n "__fish_seen_subcommand_from mount" -s o -x -a "allow_other allow_root nonempty default_permissions" -d 'Mount options'
complete -c cmbtool -n "__fish_seen_subcommand_from mount; and __cmbtool_given_index" -a "(__cmbtool_folders)"
