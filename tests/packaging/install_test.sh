#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what landed there: the programs, the desktop
# entry, the icons, the AppStream metadata, the manual pages (English, and German in de/man1), the
# copyright file and the changelog, nothing outside the prefix, and that the desktop entry and the
# metadata pass their validators where those are installed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

DESTDIR="$work/dest" cmake --install "$build" --prefix "$prefix" >/dev/null
# With DESTDIR every file must land below DESTDIR/prefix: anything else left the prefix.
outside=$(cd "$work/dest" && find . -type f | grep -v "^\.$prefix/" || true)
if [ -n "$outside" ]; then
  echo "installed outside the prefix:"; echo "$outside"; exit 1
fi
root="$work/dest$prefix"

expected=(
  bin/lxa-service-tool bin/lxa-flash bin/lxa-kvc bin/lxa-charts bin/lxa-monitor-sim
  share/applications/de.kalvorentisk.LxaServiceTool.desktop
  share/metainfo/de.kalvorentisk.LxaServiceTool.metainfo.xml
  share/icons/hicolor/scalable/apps/lxa-service-tool.svg
  share/icons/hicolor/256x256/apps/lxa-service-tool.png
  share/man/man1/lxa-service-tool.1.gz share/man/man1/lxa-flash.1.gz share/man/man1/lxa-kvc.1.gz
  share/man/man1/lxa-charts.1.gz share/man/man1/lxa-monitor-sim.1.gz
  share/man/de/man1/lxa-service-tool.1.gz share/man/de/man1/lxa-flash.1.gz
  share/man/de/man1/lxa-kvc.1.gz share/man/de/man1/lxa-charts.1.gz
  share/doc/lxa-service-tool/copyright share/doc/lxa-service-tool/changelog.gz
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || { echo "missing: $f"; exit 1; }
done
for f in "${expected[@]:0:5}"; do
  [ -x "$root/$f" ] || { echo "not executable: $f"; exit 1; }
done
# Only the programs: no test or benchmark binary, no library, no header.
unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v -x -F -f <(printf '%s\n' "${expected[@]}") || true)
if [ -n "$unexpected" ]; then
  echo "unexpected files installed:"; echo "$unexpected"; exit 1
fi

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/de.kalvorentisk.LxaServiceTool.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/de.kalvorentisk.LxaServiceTool.metainfo.xml"
fi
echo "install ok"
