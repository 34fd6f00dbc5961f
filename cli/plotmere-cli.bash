# bash completion for plotmere-cli: its options, the values of the options
# that take one (formats, colour maps, colours, ranges, a folder; nothing
# for a scale or columns, which the user types), and file names everywhere
# else and after "--". Installed as
# share/bash-completion/completions/plotmere-cli, where bash-completion
# loads it the first time plotmere-cli is completed; without
# bash-completion, "source" it from ~/.bashrc.

_plotmere_cli_values() {
  local option=$1 cur=$2 prefix=$3
  local words
  case $option in
    -f | --format) words="bmp png" ;;
    -c | --colormap) words="grey viridis magma inferno plasma cividis turbo" ;;
    --background)
      words="black white grey red green blue yellow cyan magenta transparent" ;;
    --range) words="data batch" ;;
    --scale | --columns) return 0 ;;
    -o | --output-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0 ;;
    *) return 1 ;;
  esac
  mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$words" -- "$cur")
  return 0
}

_plotmere_cli_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
  fi
}

_plotmere_cli() {
  local cword=$COMP_CWORD
  local cur=${COMP_WORDS[cword]} prev=""
  local i
  COMPREPLY=()
  ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}

  # After "--" every argument is a file.
  for ((i = 1; i < cword; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _plotmere_cli_files "$cur"
      return 0
    fi
  done

  # A value after its option: "-f png", or "--format=png", which bash splits
  # at the "=" into three words unless COMP_WORDBREAKS lacks it.
  if [[ $cur == = ]] && ((cword > 0)); then
    _plotmere_cli_values "$prev" "" "" && return 0
  elif [[ $prev == = ]] && ((cword > 1)); then
    _plotmere_cli_values "${COMP_WORDS[cword - 2]}" "$cur" "" && return 0
  elif [[ $cur == --*=* ]]; then
    _plotmere_cli_values "${cur%%=*}" "${cur#*=}" "${cur%%=*}=" && return 0
  elif ((cword > 0)); then
    _plotmere_cli_values "$prev" "$cur" "" && return 0
  fi

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "-n --normalize --xyz --columns
      -f --format -c --colormap --background --range --scale --world-file
      -o --output-dir -y --yes -v --verbose --no-clobber -h --help --version
      --" -- "$cur")
    return 0
  fi
  _plotmere_cli_files "$cur"
}

complete -F _plotmere_cli plotmere-cli
