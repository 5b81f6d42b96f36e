# bash completion for jacketizer-cli: source it, or install it as
# /usr/share/bash-completion/completions/jacketizer-cli.

_jacketizer_cli() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion -n = || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  local commands="embed fetch help info install list pictures playlist strip uninstall"
  if [[ $cword -eq 1 ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${words[1]} i
  # After "--" every word is a folder or file.
  for ((i = 2; i < cword; i++)); do
    if [[ ${words[i]} == -- ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done

  local folder_options="-r --recursive -j --jobs -q --quiet -v --verbose --all --json -h --help --"
  local options files=file
  case $command in
    embed) options="$folder_options -n --dry-run --cover --size --only --if-missing"; files=dir ;;
    strip) options="$folder_options -n --dry-run --only"; files=dir ;;
    list) options="$folder_options"; files=dir ;;
    playlist) options="-r --recursive -j --jobs -q --quiet -v --verbose --all -h --help --" ;;
    info) options="--json -h --help --" ;;
    pictures) options="--extract -h --help --" ;;
    fetch) options="--source --yes -y --output --list --json -h --help --"; files=dir ;;
    install) options="--yes -y --program -h --help"; files=none ;;
    uninstall) options="-h --help"; files=none ;;
    help) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    *) return ;;
  esac

  # The value of an option, also in the "--opt=value" form.
  local option=$prev value=$cur
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    value=${cur#*=}
  fi
  case $option in
    --size) COMPREPLY=($(compgen -W "original 300 240 128 64" -- "$value")); return ;;
    --source) COMPREPLY=($(compgen -W "lastfm musicbrainz itunes" -- "$value")); return ;;
    -j | --jobs) COMPREPLY=($(compgen -W "1 2 4 8 $(nproc 2>/dev/null)" -- "$value")); return ;;
    --cover | --program | --output)
      COMPREPLY=($(compgen -f -- "$value"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    --extract)
      COMPREPLY=($(compgen -d -- "$value"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    --only)
      # Names of the MP3 files in the folders named so far, or files here.
      COMPREPLY=($(compgen -f -X '!*.[mM][pP]3' -- "$value"))
      compopt -o filenames 2>/dev/null
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  case $files in
    dir) COMPREPLY=($(compgen -d -- "$cur")) ;;
    file) COMPREPLY=($(compgen -f -- "$cur")) ;;
    none) COMPREPLY=() ;;
  esac
  compopt -o filenames 2>/dev/null
}

complete -F _jacketizer_cli jacketizer-cli
