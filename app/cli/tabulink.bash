# Bash completion of tabulink: commands, each command's options, and the
# values an option takes (encodings, formats, dialects, layouts, policies,
# files and folders). Installed as share/bash-completion/completions/tabulink;
# source it by hand elsewhere. The command line's tests hold these words to
# the program's own tables.

_tabulink() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local prev=""
  ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  local commands="build keys convert summary info draw help"
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  local command="${COMP_WORDS[1]}"
  local formats="raw csv dl ucinet dynetml graphml pajek gml gexf edges"
  case "$prev" in
    --encoding)
      COMPREPLY=($(compgen -W "utf-8 utf8 utf-16 utf16 utf-16le utf-16be latin1 latin-1 iso-8859-1 cp1252 windows-1252" -- "$cur"))
      return ;;
    --delimiter) COMPREPLY=($(compgen -W ", ';' tab '|'" -- "$cur")); return ;;
    --duplicates) COMPREPLY=($(compgen -W "last first count sum max" -- "$cur")); return ;;
    --dialect) COMPREPLY=($(compgen -W "plain gephi neo4j graphframes" -- "$cur")); return ;;
    --layout) COMPREPLY=($(compgen -W "sfdp neato fdp circo" -- "$cur")); return ;;
    --from) COMPREPLY=($(compgen -W "$formats" -- "$cur")); return ;;
    --to)
      [[ "$command" == build ]] && formats="dynetml graphml pajek gml gexf edges"
      COMPREPLY=($(compgen -W "$formats" -- "$cur"))
      return ;;
    --log-dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --table | --network | -o | --save | --output | --passed-over | --nodes)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --graph | --attribute | --columns | --weight | --max-input-bytes) return ;;
  esac
  local options=""
  case "$command" in
    build)
      options="--network --table --encoding --delimiter --graph --weight --duplicates --undirected
        --passed-over --attribute --create-nodes --no-create-nodes --clear --save -o --to --log-dir
        --no-log --max-input-bytes --help" ;;
    keys) options="--table --columns --numeric --catenation --encoding --delimiter --output -o --help" ;;
    convert) options="--from --to --graph --force --nodes --dialect --duplicates --max-input-bytes --help" ;;
    summary) options="--from --graph --csv --force --nodes --max-input-bytes --help" ;;
    info) options="--from --graph --json --nodes --max-input-bytes --help" ;;
    draw) options="-o --layout --from --graph --nodes --max-input-bytes --help" ;;
    help) ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur")); return ;;
    *) return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

complete -o filenames -o bashdefault -F _tabulink tabulink
