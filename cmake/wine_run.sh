#!/bin/sh
# Runs a program of the Windows build under Wine, in the prefix and the server
# folder of the build tree, whatever the caller's environment names; Wine's own
# diagnostics stay off.
#   wine_run.sh <build folder> <program> [arguments...]
#
# Now and then, with many programs starting at once, Wine ends a start with
# status 1 before the program has run, printing nothing, or loses its own link
# to the Wine server and says "wine client error:". Every program of the build
# prints before it can fail, so a silent status 1 within two seconds is taken
# for such a start, and a failure with Wine's own client error says nothing of
# the program: either is tried once more, saying so.
build=$1
shift
export WINEPREFIX="$build/wine-prefix" TMPDIR="$build/wine-server" WINEDEBUG=-all
mkdir -p "$TMPDIR" && output=$(mktemp "$TMPDIR/output.XXXXXX") || exit 125
finish() {
  cat "$output"
  rm -f "$output"
  exit "$1"
}
trap 'finish 143' TERM
trap 'finish 130' INT
for attempt in 1 2; do
  start=$(date +%s)
  wine "$@" >"$output" 2>&1
  status=$?
  if [ "$status" -ne 0 ] && grep -q '^wine client error:' "$output"; then
    reason="lost its link to the Wine server"
  elif [ "$status" -eq 1 ] && [ ! -s "$output" ] && [ $(($(date +%s) - start)) -le 2 ]; then
    reason="was ended silently"
  else
    break
  fi
  [ "$attempt" -eq 1 ] && echo "The start of $1 $reason; starting it once more" >&2
done
finish "$status"
