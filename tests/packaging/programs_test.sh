#!/usr/bin/env bash
# Every program of the package answers --help (usage on standard output, status 0), --version (its
# name and the project's version) and an unknown option (usage on standard error, status 2), and
# none of them needs a display for that.
set -uo pipefail
bin=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() { echo "$1"; failed=1; }
for program in lxa-service-tool lxa-flash lxa-kvc lxa-charts lxa-monitor-sim; do
  out=$("$bin/$program" --version 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && [ "$out" = "$program $version" ] || fail "$program --version: status $rc, '$out'"

  out=$("$bin/$program" --help 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && grep -qiE "^(usage|aufruf):? " <<<"$out" || fail "$program --help: status $rc"
  [ "$(wc -l <<<"$out")" -le 40 ] || fail "$program --help: more than one screen"

  err=$("$bin/$program" --no-such-option 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] && grep -qiE "(usage|aufruf):? " <<<"$err" || fail "$program --no-such-option: status $rc, '$err'"
done
[ $failed -eq 0 ] && echo "programs ok"
exit $failed
