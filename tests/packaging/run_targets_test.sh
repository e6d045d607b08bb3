#!/usr/bin/env bash
# make run builds what it starts and nothing more: the programs its target list links are the tool
# and the emulator, with the demo files, and no test or benchmark program.
set -euo pipefail
source_dir=$1
build=$2

# The build command of make run, as make would run it.
build_line=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n -C "$source_dir" --no-print-directory run BUILD="$build" | grep -E '^cmake --build ' || true)
[ -n "$build_line" ] || { echo "make run has no 'cmake --build' step"; exit 1; }
targets=$(grep -oE -- '--target( [^ -][^ ]*)+' <<<"$build_line" | sed 's/^--target //' || true)
[ -n "$targets" ] || { echo "make run builds every target: $build_line"; exit 1; }

# Everything those targets need, from scratch, as ninja would run it.
# shellcheck disable=SC2086
commands=$(ninja -C "$build" -t commands $targets)
programs=$(grep -oE -- '-o bin/[^ ]+' <<<"$commands" | sed 's|^-o bin/||' | sort -u)
expected=$(printf '%s\n' lxa-monitor-sim lxa-service-tool)
if [ "$programs" != "$expected" ]; then
  echo "make run links:"; echo "$programs"; echo "expected only:"; echo "$expected"; exit 1
fi
grep -q 'demo-picture.bmp' <<<"$commands" || { echo "make run does not make the demo files"; exit 1; }
echo "make run builds: $(tr '\n' ' ' <<<"$programs")and the demo files"
