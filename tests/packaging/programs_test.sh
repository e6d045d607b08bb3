#!/usr/bin/env bash
# Every program of the package answers -h/--help (usage on standard output, status 0), -V/--version
# (its name and the project's version) and an unknown option (usage on standard error, status 2), and
# none of them needs a display for that. The programs for the technician speak German ("Aufruf:"),
# the emulator, a developer's tool, English ("usage:").
set -uo pipefail
bin=$1
version=$2
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() { echo "$1"; failed=1; }
for program in lxa-service-tool lxa-flash lxa-kvc lxa-charts lxa-monitor-sim; do
  usage="Aufruf:"
  [ "$program" = lxa-monitor-sim ] && usage="usage:"
  for option in --version -V; do
    out=$("$bin/$program" $option 2>/dev/null); rc=$?
    [ $rc -eq 0 ] && [ "$out" = "$program $version" ] || fail "$program $option: status $rc, '$out'"
  done

  out=$("$bin/$program" --help 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && grep -q "^$usage " <<<"$out" || fail "$program --help: status $rc"
  [ "$(wc -l <<<"$out")" -le 40 ] || fail "$program --help: more than one screen"
  short=$("$bin/$program" -h 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && [ "$short" = "$out" ] || fail "$program -h: status $rc, not the --help text"

  err=$("$bin/$program" --no-such-option 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] && grep -q "$usage " <<<"$err" || fail "$program --no-such-option: status $rc, '$err'"
done
# The tool leaves the toolkit's own options to it, also where no display is, and still refuses what
# neither knows.
out=$("$bin/lxa-service-tool" -style fusion -reverse --version 2>/dev/null); rc=$?
[ $rc -eq 0 ] && [ "$out" = "lxa-service-tool $version" ] || fail "toolkit options --version: $rc"
err=$("$bin/lxa-service-tool" -style fusion --no-such-option 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] && grep -q "unbekannte Option --no-such-option" <<<"$err" ||
  fail "toolkit options --no-such-option: status $rc, '$err'"
config=$(mktemp -d)
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen timeout 3 "$bin/lxa-service-tool" \
  -style fusion -reverse --simulator >/dev/null 2>&1; rc=$?
rm -rf "$config"
[ $rc -eq 124 ] || fail "toolkit options with --simulator: ended with status $rc instead of running"
[ $failed -eq 0 ] && echo "programs ok"
exit $failed
