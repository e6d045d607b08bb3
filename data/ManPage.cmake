# Makes one manual page of a program from its --help and --version with help2man, in one language,
# and compresses it. Run as: cmake -DHELP2MAN=… -DGZIP=… -DPROGRAM=<path> -DLANGUAGE=de|en
#   -DWHATIS=<NAME line> -DOUTPUT=<dir>/<name>.1 -P ManPage.cmake
#
# help2man always hands the program a locale of its own: it removes LANG, LANGUAGE and LC_MESSAGES
# and sets LC_ALL to its --locale (C when none is given). Its own words (the section headings, the
# "Usage" it looks for) follow the same setlocale, so a German page from help2man alone needs the
# de_DE.UTF-8 locale installed on the build machine. To make the same page on every machine,
# help2man runs in C.UTF-8 and the program through a small launcher that sets the program's
# language (LC_ALL); the German page then gets its German headings here.
foreach(var HELP2MAN GZIP PROGRAM LANGUAGE WHATIS OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake: ${var} is not set")
  endif()
endforeach()
get_filename_component(name ${PROGRAM} NAME)
get_filename_component(dir ${OUTPUT} DIRECTORY)
set(work ${OUTPUT}.d)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/bin ${dir})

# The launcher has the program's name: help2man names the page after what it runs.
# help2man takes only the first line of a usage for the synopsis: the usage's indented
# continuation lines join it, and a further form of the usage (a line that starts with the program's
# name) becomes an "or:" line, as help2man reads it; so the whole synopsis stands under its heading.
set(awk [=[
NR == 1 { sub(/^usage:/, "Usage:"); usage = $0; split($0, word, " "); next }
!done && /^ +[^ ]/ {
  line = $0; sub(/^ +/, "", line)
  if (index(line, word[2] " ") == 1) usage = usage "\n  or: " line; else usage = usage " " line
  next
}
!done { print usage; done = 1 }
{ print }
END { if (!done) print usage }
]=])
file(WRITE ${work}/usage.awk "${awk}")
set(filter " | awk -f '${work}/usage.awk'")
if(LANGUAGE STREQUAL "de")
  set(locale de_DE.UTF-8)
  # help2man (in C) finds the synopsis after "Usage:"; the German help says "Aufruf:".
  set(filter "${filter} | sed '1s/^Aufruf:/Usage:/'")
else()
  set(locale en_US.UTF-8)
endif()
file(WRITE ${work}/bin/${name}
  "#!/bin/sh\nLC_ALL=${locale} QT_QPA_PLATFORM=offscreen \"${PROGRAM}\" \"$@\"${filter}\n")
file(CHMOD ${work}/bin/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The NAME line through an include file: help2man reads it as UTF-8, where --name would be taken as
# Latin-1 and written twice encoded.
file(WRITE ${work}/name.h2m "[NAME]\n${name} \\- ${WHATIS}\n")

set(ENV{LC_ALL} C.UTF-8)
execute_process(
  COMMAND ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --include=${work}/name.h2m
          --output=${OUTPUT} ${work}/bin/${name}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man ${name} (${LANGUAGE}): ${errors}")
endif()

if(LANGUAGE STREQUAL "de")
  file(READ ${OUTPUT} page)
  # German headings (as man-db's German pages have them; lexgrog knows BEZEICHNUNG as NAME).
  foreach(pair
      "NAME|BEZEICHNUNG" "SYNOPSIS|ÜBERSICHT" "DESCRIPTION|BESCHREIBUNG" "OPTIONS|OPTIONEN"
      "ENVIRONMENT|UMGEBUNG" "FILES|DATEIEN" "EXAMPLES|BEISPIELE" "AUTHOR|AUTOR"
      "\"REPORTING BUGS\"|\"FEHLER MELDEN\"" "\"SEE ALSO\"|\"SIEHE AUCH\"")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 english)
    list(GET pair 1 german)
    string(REPLACE "\n.SH ${english}\n" "\n.SH ${german}\n" page "${page}")
  endforeach()
  # The head line: the month and the manual's name in German. Hyphenation off: groff loads only
  # English patterns for a manual page, which break German words in wrong places.
  string(REGEX MATCH "\n\\.TH [^\n]*\n" head "${page}")
  set(german_head "${head}")
  foreach(pair
      "January|Januar" "February|Februar" "March|März" "April|April" "May|Mai" "June|Juni"
      "July|Juli" "August|August" "September|September" "October|Oktober" "November|November"
      "December|Dezember")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 english)
    list(GET pair 1 german)
    string(REPLACE "\"${english} " "\"${german} " german_head "${german_head}")
  endforeach()
  string(REPLACE "\"User Commands\"" "\"Dienstprogramme für Benutzer\"" german_head
    "${german_head}")
  string(REPLACE "${head}" "${german_head}.nh\n" page "${page}")
  file(WRITE ${OUTPUT} "${page}")
endif()

execute_process(COMMAND ${GZIP} -9nf ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed")
endif()
file(REMOVE_RECURSE ${work})
