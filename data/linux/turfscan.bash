# bash completion for turfscan and turfscan-cli. Both programs answer `--complete INDEX WORD...`
# from their own option tables: a first line saying what to offer (words, dirs, files or
# archives), then the words.
_turfscan()
{
    local cur=${COMP_WORDS[COMP_CWORD]} kind IFS=$'\n'
    local -a reply
    mapfile -t reply < <("$1" --complete "$COMP_CWORD" "${COMP_WORDS[@]}" 2>/dev/null)
    kind=${reply[0]-}
    case $kind in
        dirs)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$cur")) ;;
        files)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur")) ;;
        archives)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.[lL][zZ][hH]' -- "$cur") $(compgen -d -- "$cur")) ;;
        *)
            COMPREPLY=("${reply[@]:1}") ;;
    esac
}
complete -F _turfscan turfscan turfscan-cli
