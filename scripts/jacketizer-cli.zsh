#compdef jacketizer-cli
# zsh completion for jacketizer-cli: installed as
# /usr/share/zsh/site-functions/_jacketizer-cli; or copy it as _jacketizer-cli
# into a folder on $fpath before compinit runs.

_jacketizer-cli_commands() {
  local -a commands=(
    'embed:put a cover into the MP3 files of folders as their front cover'
    'fetch:find the album'\''s cover online and download it into the folder'
    'help:show the help of a command'
    'info:show what the tag library reads from files'
    'install:add the folder context-menu entry that opens a folder in the window'
    'list:list folders as the window does: files, album guess, cover candidates'
    'pictures:list or extract the pictures of a file'
    'playlist:write an M3U or M3U8 playlist of the files of folders'
    'strip:remove every picture from the MP3 files of folders'
    'uninstall:remove the folder context-menu entry'
  )
  _describe -t commands 'jacketizer-cli command' commands
}

_jacketizer-cli() {
  local curcontext=$curcontext state line ret=1
  typeset -A opt_args

  _arguments -C \
    '(- :)'{-h,--help}'[show the usage and the commands]' \
    '(- :)'{-V,--version}'[show the version]' \
    '1:command:->command' \
    '*::argument:->argument' && ret=0

  case $state in
    command)
      _jacketizer-cli_commands && ret=0
      ;;
    argument)
      curcontext=${curcontext%:*:*}:jacketizer-cli-$words[1]:
      local -a help=('(- *)'{-h,--help}'[show the help of the command and exit]')
      # The options of the commands that work on folders (-s: bundled short
      # flags such as -rn; -S: nothing after "--" is an option).
      local -a run_options=(
        '(-r --recursive)'{-r,--recursive}'[every folder below that holds MP3 files is an album of its own]'
        '(-j --jobs)'{-j+,--jobs=}'[work on N folders at once]:number of folders at once:(1 2 4 8)'
        '(-q --quiet -v --verbose)'{-q,--quiet}'[no progress display and no summary]'
        '(-q --quiet -v --verbose)'{-v,--verbose}'[a summary line per folder and one at the end]'
        '--all[every MP3 file of a folder, not only the first 101]'
        $help
      )
      local only='*--only=[only the listed files of these names]:MP3 file:_files -g "*.(#i)mp3(-.)"'
      case $words[1] in
        embed)
          _arguments -s -S : $run_options "$only" \
            '(-n --dry-run)'{-n,--dry-run}'[say what would change; write nothing]' \
            '--cover=[the cover picture for every folder]:cover picture:_files -g "*.(#i)(jpg|jpeg|jfif|png|bmp)(-.)"' \
            '--size=[the cover'\''s size]:size:(original 300 240 128 64)' \
            '--if-missing[only files that hold no front cover yet]' \
            '--json[print the outcome as JSON on stdout]' \
            '*:folder:_directories' && ret=0
          ;;
        strip)
          _arguments -s -S : $run_options "$only" \
            '(-n --dry-run)'{-n,--dry-run}'[say which files would lose which pictures; write nothing]' \
            '--json[print the outcome as JSON on stdout]' \
            '*:folder:_directories' && ret=0
          ;;
        list)
          _arguments -s -S : $run_options \
            '--json[print JSON (one line per folder with several folders or -r)]' \
            '*:folder:_directories' && ret=0
          ;;
        playlist)
          _arguments -s -S : $run_options \
            '*:folder, then the playlist (.m3u or .m3u8):_files' && ret=0
          ;;
        info)
          _arguments -S : $help \
            '--json[print one JSON array with an object per file]' \
            '*:MP3 file:_files -g "*.(#i)mp3(-.)"' && ret=0
          ;;
        pictures)
          _arguments -S : $help \
            '--extract=[write the pictures into a folder]:folder:_directories' \
            ':MP3 file:_files -g "*.(#i)mp3(-.)"' && ret=0
          ;;
        fetch)
          _arguments -s -S : $help \
            '--source=[ask this source only]:source:(lastfm musicbrainz itunes)' \
            '(-y --yes --list)'{-y,--yes}'[download and replace without asking]' \
            '(--list)--output=[store the cover there]:file or folder:_files' \
            '(-y --yes --output)--list[print the candidates; download nothing]' \
            '--json[with --list: print JSON]' \
            ':folder:_directories' && ret=0
          ;;
        install)
          _arguments -s : $help \
            '(-y --yes)'{-y,--yes}'[write without asking]' \
            '--program=[the jacketizer program that the entry starts]:program:_files' && ret=0
          ;;
        uninstall)
          _arguments : $help && ret=0
          ;;
        help)
          _arguments ':command:_jacketizer-cli_commands' && ret=0
          ;;
      esac
      ;;
  esac
  return ret
}

_jacketizer-cli "$@"
