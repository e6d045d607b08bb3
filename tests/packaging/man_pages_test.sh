#!/usr/bin/env bash
# Every program has a manual page in English (man1) and, but for the English-only emulator, one in
# German (de/man1), made at build time. Each renders without a warning from groff, holds the
# program's options, and its NAME line (as apropos and whatis read it) says what the program is in
# the page's language, correctly encoded. The German pages have German headings and are not
# hyphenated by English rules.
set -uo pipefail
pages=$1
failed=0
fail() { echo "$1"; failed=1; }
export LC_ALL=C.UTF-8 MANWIDTH=80

check_page() {  # page program NAME-line-pattern
  local page=$1 program=$2 pattern=$3
  [ -f "$page" ] || { fail "$program: no manual page $page"; return 1; }
  warnings=$(man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: man -l warns: $warnings"
  text=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  grep -q -- "--version" <<<"$text" || fail "$page: the page lacks the options"
  whatis=$(lexgrog "$page" 2>&1)
  grep -q -- "$program - $pattern" <<<"$whatis" || fail "$page: NAME line: $whatis"
  # Text taken as Latin-1 and encoded again shows as "Ã" followed by another character.
  if grep -q "Ã" <<<"$whatis$text"; then fail "$page: encoded twice: $whatis"; fi
  # The whole usage stands in the synopsis: nothing of it (a continuation line's options, a
  # further form) is left at the start of the description.
  first=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b | awk '
    /^[A-ZÄÖÜ]/ { section = $1; next }
    section ~ /DESCRIPTION|BESCHREIBUNG/ && NF { sub(/^[ \t]+/, ""); print; exit }')
  case $first in
    "["* | "$program "*) fail "$page: the usage spills into the description: $first" ;;
  esac
}

# program|the start of the English NAME line|of the German one (none: no German page)
while IFS='|' read -r program english german; do
  check_page "$pages/man1/$program.1.gz" "$program" "$english"
  page="$pages/de/man1/$program.1.gz"
  if [ -z "$german" ]; then
    [ ! -e "$page" ] || fail "$program: a German page, though the program speaks English only"
    continue
  fi
  check_page "$page" "$program" "$german" || continue
  text=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  for heading in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG; do
    grep -q -x "$heading" <<<"$text" || fail "$page: no heading $heading"
  done
  for heading in NAME SYNOPSIS DESCRIPTION; do
    if grep -q -x "$heading" <<<"$text"; then fail "$page: English heading $heading"; fi
  done
  # Narrow lines make groff break words; the page must read the same with hyphenation turned off.
  narrow=$(MANWIDTH=36 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  unbroken=$(zcat "$page" | sed '/^\.TH /a .nh' | MANWIDTH=36 man -E UTF-8 -l - 2>/dev/null | col -b)
  [ "$narrow" = "$unbroken" ] ||
    fail "$page: hyphenated: $(diff <(echo "$unbroken") <(echo "$narrow") | grep '^>' | head -3)"
done <<'PAGES'
lxa-service-tool|firmware update, terminal and file transfer for LXA monitors|Firmware-Update, Terminal und Dateiversand für LXA-Monitore
lxa-flash|firmware downloads to LXA monitors|Firmware-Downloads an LXA-Monitore
lxa-kvc|convert bitmaps into the kvc picture format|Bitmaps in das kvc-Bildformat
lxa-charts|write the colour measurement charts|die Farbmessungs-Diagramme
lxa-monitor-sim|emulator of an LXA monitor|
PAGES
[ $failed -eq 0 ] && echo "manual pages ok"
exit $failed
