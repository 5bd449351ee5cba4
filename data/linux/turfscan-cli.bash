# bash completion for turfscan-cli
_turfscan_cli()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "init import days race backtest export-csv --help --version" -- "$cur"))
        return
    fi
    case $prev in
        --root)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --from|--to|--course)
            return ;;
        --out)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
    esac
    local options="--root --help"
    case ${COMP_WORDS[1]} in
        import) options+=" --delete" ;;
        race) options+=" --json --csv" ;;
        backtest) options+=" --from --to --course --json" ;;
        export-csv) options+=" --from --to --out" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ "${COMP_WORDS[1]}" = import ]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -X '!*.[lL][zZ][hH]' -- "$cur") $(compgen -d -- "$cur"))
    fi
}
complete -F _turfscan_cli turfscan-cli
