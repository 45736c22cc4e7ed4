#!/usr/bin/env bash
# bash_completion.sh SHARE APPS: the bash completion offers each program's
# options and the values of the options that take a word, as bash would
# call it.
source "$(dirname "$0")/common.sh"
share=$1
export PATH=$2:$PATH
[ -f /usr/share/bash-completion/bash_completion ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
# bash_completion reads the user's own files: keep them in the scratch folder.
source /usr/share/bash-completion/bash_completion
source "$share/bash-completion/vistrell"
# completes WORD... : what the completion offers for the last word
completes() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vistrell_complete "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  echo "${COMPREPLY[*]}"
}
expect() { # expect WANTED WORD...
  local wanted=$1
  shift
  local got
  got=$(completes "$@")
  [ "$got" = "$wanted" ] || fail "\"$*\" completes to \"$got\", not \"$wanted\""
}
expect "--aspect" vistrell --asp
expect "--version" vistrell --vers
expect "square tall" vistrell --aspect ""
expect "lcd" vistrell --tint = l
expect "floyd-steinberg" vistrell-mgb --dither f
expect "--screen-byte" vistrell-show --scr
mkdir -p "$scratch/drive/movies"
cd "$scratch/drive"
expect "movies" vistrell --drive D = m
finish
