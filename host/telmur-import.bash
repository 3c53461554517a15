# bash completion for telmur-import; the options come from its own --help.
_telmur_import() {
    local cur prev words cword
    _init_completion -s || return

    case $prev in
        -h | --help | --version | --prefer | --defer | --view | --max-output | --mesh-ext | \
            --mesh-prefix)
            return
            ;;
        --fail-on)
            COMPREPLY=($(compgen -W "error warning note" -- "$cur"))
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$cur"))
            return
            ;;
        -o | --output | --sdf | --mjcf | --svg)
            _filedir
            return
            ;;
        --urdf | --relative-to)
            _filedir -d
            return
            ;;
        --dot)
            _filedir dot
            return
            ;;
        --html)
            _filedir html
            return
            ;;
        --mobility)
            _filedir json
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_parse_help "$1") -o -q -j' -- "$cur"))
        return
    fi
    _filedir xml
}
complete -F _telmur_import telmur-import
