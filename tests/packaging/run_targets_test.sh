#!/usr/bin/env bash
# make run and make package build what they need and nothing more: make run the tool and the
# emulator, with the demo files; make package the five programs of the package with their manual
# pages; neither a test or benchmark program. Installing (CPack's step too) builds nothing more.
set -euo pipefail
source_dir=$1
build=$2

# What the build step of `make $1` makes, from scratch, as ninja would run it: the ninja commands
# in $commands, the programs they link in $programs.
commands=""
programs=""
built_by() {
  local build_line targets
  build_line=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n -C "$source_dir" --no-print-directory "$1" BUILD="$build" | grep -E '^cmake --build ' || true)
  [ -n "$build_line" ] || { echo "make $1 has no 'cmake --build' step"; exit 1; }
  targets=$(grep -oE -- '--target( [^ -][^ ]*)+' <<<"$build_line" | sed 's/^--target //' || true)
  [ -n "$targets" ] || { echo "make $1 builds every target: $build_line"; exit 1; }
  # shellcheck disable=SC2086
  commands=$(ninja -C "$build" -t commands $targets)
  programs=$(grep -oE -- '-o bin/[^ ]+' <<<"$commands" | sed 's|^-o bin/||' | sort -u)
}

check() {
  local target=$1 expected=$2
  built_by "$target"
  if [ "$programs" != "$expected" ]; then
    echo "make $target links:"; echo "$programs"; echo "expected only:"; echo "$expected"; exit 1
  fi
  echo "make $target builds: $(tr '\n' ' ' <<<"$programs")"
}

check run "$(printf '%s\n' lxa-monitor-sim lxa-service-tool)"
grep -q 'demo-picture.bmp' <<<"$commands" || { echo "make run does not make the demo files"; exit 1; }

check package "$(printf '%s\n' lxa-charts lxa-flash lxa-kvc lxa-monitor-sim lxa-service-tool)"
if command -v help2man >/dev/null; then
  grep -q 'help2man' <<<"$commands" || { echo "make package makes no manual pages"; exit 1; }
fi
# cmake --install and CPack build nothing of their own: the install step does not need `all`.
if ninja -C "$build" -t query CMakeFiles/install.util | grep -qxE '[[:space:]]+all'; then
  echo "installing builds every target first"; exit 1
fi
