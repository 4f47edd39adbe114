#!/usr/bin/env bash
# The bash completion of varnix-sync, with stand-ins for the helpers of the
# bash-completion package and a varnix-sync that lists two products:
# commands, options, and product names quoted for the command line, asked
# of the program folder that --dir names.
#   BashCompletionTest.sh COMPLETION_SCRIPT
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
_init_completion() {
  cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
}
_filedir() { COMPREPLY=(folders); }
dequote() { eval printf %s "$1" 2>/dev/null; }
complete() { :; }
# shellcheck source=/dev/null
source "$1"
sync="$folder/varnix-sync"
printf '#!/bin/sh\necho "$*" >>"%s/asked"\nprintf "Harvest Route Planner\\nMarket Watcher\\n"\n' "$folder" >"$sync"
chmod +x "$sync"

failed=0
expect() { # expected replies (joined by |), then the words, the last one being completed
  local expected=$1
  shift
  COMP_WORDS=("$sync" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _varnix_sync
  local got
  got=$(IFS='|'; printf '%s' "${COMPREPLY[*]}")
  if [ "$got" != "$expected" ]; then
    echo "FAILED: ${*@Q}: got '$got', expected '$expected'"
    failed=1
  fi
}
expect 'products|check|update' ''
expect 'check' 'ch'
expect '--timeout' '--ti'
expect 'folders' --dir ''
expect 'Harvest\ Route\ Planner' check 'Har'
expect 'Harvest\ Route\ Planner|Market\ Watcher' --dir /program update ''
expect '' products ''
expect '' check 'Harvest Route Planner' ''
grep -qx 'products --quiet --dir /program' "$folder/asked" || { echo "FAILED: --dir was not passed on"; failed=1; }
exit $failed
