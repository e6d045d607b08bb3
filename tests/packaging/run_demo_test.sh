#!/usr/bin/env bash
# scripts/run-demo starts the tool only once the emulator has made its link, names the emulator's
# device (never one left by an earlier start), begins the emulator's log afresh, and ends the
# emulator when the tool ends. A stand-in for the tool records what it found at its start; the
# emulator starts slowly, as on a busy machine.
set -euo pipefail
source_dir=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"
mkdir -p "$build/bin" "$build/demo/files"
# The emulator as a slow machine starts it: a moment passes before it links and names its device.
cat >"$build/bin/lxa-monitor-sim" <<SIM
#!/bin/sh
sleep 0.5
exec "$(realpath "$bin/lxa-monitor-sim")" "\$@"
SIM
chmod +x "$build/bin/lxa-monitor-sim"
cat >"$build/bin/lxa-service-tool" <<'TOOL'
#!/usr/bin/env bash
demo=$(dirname "$0")/../demo
{
  echo "link: $(readlink "$demo/monitor")"
  echo "config: $XDG_CONFIG_HOME"
} >"$demo/tool-saw"
TOOL
chmod +x "$build/bin/lxa-service-tool"

failed=0
fail() { echo "$1"; failed=1; }
for start in 1 2 3; do
  # What an earlier start leaves: its device name, its log, a link to a device that is gone.
  echo "/dev/pts/stale" >"$build/demo/monitor.device"
  echo "line: an earlier start" >"$build/demo/monitor.log"
  ln -sfn /dev/pts/stale "$build/demo/monitor"
  rm -f "$build/demo/tool-saw"

  out=$("$source_dir/scripts/run-demo" "$build" 2>&1) || { fail "start $start: run-demo failed: $out"; continue; }
  said=$(sed -n 's/^Monitor emulator on \([^,]*\), linked at .*/\1/p' <<<"$out")
  saw=$(sed -n 's/^link: //p' "$build/demo/tool-saw" 2>/dev/null || true)
  [[ "$said" == /dev/pts/[0-9]* ]] || fail "start $start: run-demo said '$out'"
  [ "$saw" = "$said" ] || fail "start $start: the tool found the link at '$saw', run-demo said '$said'"
  grep -q "^config: $build/demo/config$" "$build/demo/tool-saw" || fail "start $start: no demo settings"
  ! grep -q "an earlier start" "$build/demo/monitor.log" || fail "start $start: the log was not begun afresh"
  grep -q "^start: $said" "$build/demo/monitor.log" || fail "start $start: the log lacks its start"
  # The emulator ended with the tool and took its link away.
  [ ! -e "$build/demo/monitor" ] && [ ! -L "$build/demo/monitor" ] || fail "start $start: the link is left"
done
[ $failed -eq 0 ] && echo "run-demo ok"
exit $failed
