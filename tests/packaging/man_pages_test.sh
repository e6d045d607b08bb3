#!/usr/bin/env bash
# Every program has a manual page made at build time, and each one renders: man shows it without a
# warning from groff, its NAME line says what the program is (as apropos reads it), and it holds
# the program's options.
set -uo pipefail
pages=$1
failed=0
fail() { echo "$1"; failed=1; }
export LC_ALL=C.UTF-8 MANWIDTH=80
for program in lxa-service-tool lxa-flash lxa-kvc lxa-charts lxa-monitor-sim; do
  page="$pages/$program.1.gz"
  [ -f "$page" ] || { fail "$program: no manual page $page"; continue; }
  warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program: man -l warns: $warnings"
  text=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  grep -q -- "--version" <<<"$text" || fail "$program: the page lacks the options"
  whatis=$(lexgrog "$page" 2>&1)
  grep -q -- "$program - [^ ]" <<<"$whatis" || fail "$program: NAME line: $whatis"
done
[ $failed -eq 0 ] && echo "manual pages ok"
exit $failed
