<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>lxa::FlashCli</name>
    <message>
        <source>unbekannte Option %1%2</source>
        <translation>unknown option %1%2</translation>
    </message>
    <message>
        <source>--port braucht ein Gerät</source>
        <translation>--port needs a device</translation>
    </message>
    <message>
        <source>--json braucht einen Dateinamen oder -</source>
        <translation>--json needs a file name or -</translation>
    </message>
    <message>
        <source>%1 braucht einen Wert</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>--procedure ist mehrfach angegeben</source>
        <translation>--procedure is given more than once</translation>
    </message>
    <message>
        <source>--procedure fehlt</source>
        <translation>--procedure is missing</translation>
    </message>
    <message>
        <source>unbekanntes Verfahren &quot;%1&quot; (app, legacy oder isp)</source>
        <translation>unknown procedure &quot;%1&quot; (app, legacy or isp)</translation>
    </message>
    <message>
        <source>--line ist mehrfach angegeben</source>
        <translation>--line is given more than once</translation>
    </message>
    <message>
        <source>--line nimmt 0, 1 oder 2 oder deren Einstellung (%1, %2, %3), nicht &quot;%4&quot;</source>
        <translation>--line takes 0, 1 or 2 or their settings (%1, %2, %3), not &quot;%4&quot;</translation>
    </message>
    <message>
        <source>--json ist mehrfach angegeben</source>
        <translation>--json is given more than once</translation>
    </message>
    <message>
        <source>mehr als eine Datei angegeben</source>
        <translation>more than one file given</translation>
    </message>
    <message>
        <source>--verify und --no-verify zugleich</source>
        <translation>--verify and --no-verify together</translation>
    </message>
    <message>
        <source>kein --port angegeben</source>
        <translation>no --port given</translation>
    </message>
    <message>
        <source>keine HEX-Datei angegeben</source>
        <translation>no HEX file given</translation>
    </message>
    <message>
        <source>--verify gilt nur für --procedure isp</source>
        <translation>--verify applies to --procedure isp only</translation>
    </message>
    <message>
        <source>--count gilt nur mit --wait</source>
        <translation>--count applies with --wait only</translation>
    </message>
    <message>
        <source>--log gilt nur mit --wait</source>
        <translation>--log applies with --wait only</translation>
    </message>
    <message>
        <source>--count ist mehrfach angegeben</source>
        <translation>--count is given more than once</translation>
    </message>
    <message>
        <source>--log ist mehrfach angegeben</source>
        <translation>--log is given more than once</translation>
    </message>
    <message>
        <source>--count nimmt eine Zahl ab 1, nicht &quot;%1&quot;</source>
        <translation>--count takes a number from 1 up, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--log braucht einen Dateinamen</source>
        <translation>--log needs a file name</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist kein gültiges Suchmuster</source>
        <translation>&quot;%1&quot; is not a valid pattern</translation>
    </message>
    <message>
        <source>Prüfe Datei</source>
        <translation>Checking file</translation>
    </message>
    <message>
        <source>Loader-Anfrage</source>
        <translation>Loader request</translation>
    </message>
    <message>
        <source>Synchronisation</source>
        <translation>Synchronising</translation>
    </message>
    <message>
        <source>Entsperren</source>
        <translation>Unlocking</translation>
    </message>
    <message>
        <source>Flash löschen</source>
        <translation>Erasing flash</translation>
    </message>
    <message>
        <source>Übertragung</source>
        <translation>Transfer</translation>
    </message>
    <message>
        <source>Programmstart</source>
        <translation>Starting program</translation>
    </message>
    <message>
        <source>Abschluss</source>
        <translation>Closing</translation>
    </message>
    <message>
        <source>fertig</source>
        <translation>done</translation>
    </message>
    <message>
        <source>übertragen, unbestätigt</source>
        <translation>sent, unconfirmed</translation>
    </message>
    <message>
        <source>gestoppt</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>fehlgeschlagen</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>%1 %2 Bytes %3</source>
        <translation>%1 %2 bytes %3</translation>
    </message>
    <message>
        <source>%1: %2 (%3 %, %4 Bytes, %5 s)</source>
        <translation>%1: %2 (%3 %, %4 bytes, %5 s)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>FEHLER</source>
        <translation>FAILED</translation>
    </message>
    <message>
        <source>Fehlerbyte des Monitors: %1</source>
        <translation>Monitor&apos;s error byte: %1</translation>
    </message>
    <message>
        <source>Gestoppt: der Download wurde auf Wunsch beendet</source>
        <translation>Stopped: the download was ended on request</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Zeit/s</source>
        <translation>Time/s</translation>
    </message>
    <message>
        <source>Faktor</source>
        <translation>Factor</translation>
    </message>
    <message>
        <source>Vergleich</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>ja, ab 0x%1</source>
        <translation>yes, from 0x%1</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Aufruf: lxa-flash --procedure app|legacy|isp -p GERÄT [-p GERÄT]...
                  [--line EINTRAG] [--verify|--no-verify] [--accept-unconfirmed]
                  [--json BERICHT|-] [-q] [--lang de|en] DATEI.hex

Lädt eine Firmware-Datei (Intel HEX) in einen oder mehrere Monitore, auf jedem Port
gleichzeitig, mit denselben Abläufen wie das Fenster des LXA Service Tools. Die Datei
darf auch eine Pipe sein; sie wird einmal gelesen und geht an jeden Port.

  --procedure app     Download über die Monitor-Anwendung (&quot;Update (VRN)&quot;)
              legacy  Download über den älteren Zeilen-Loader (&quot;Update (Realterm)&quot;)
              isp     Download über den Boot-Loader des Controllers (&quot;Update (Bootloader)&quot;)
  -p, --port GERÄT    eine Zahl n (COMn, /dev/ttyS&lt;n-1&gt;), ein Gerätepfad, ein Name
                      unter /dev oder ein Netzport (rfc2217://HOST:PORT,
                      socket://HOST:PORT); mehrfach angeben für mehrere Monitore
  --line EINTRAG      Schnittstellen-Einstellung, als Nummer oder Text: 0 &quot;115200,8,E,1&quot;,
                      1 &quot;460800,8,E,1&quot;, 2 &quot;115200,8,N,1&quot; (ohne Angabe wie Eintrag 0;
                      isp läuft immer mit 115200,8,N,1)
  --verify            nur isp: jeden Block nach dem Kopieren mit dem RAM vergleichen
                      (Voreinstellung; ab 0x40, darunter liegen die Vektoren des
                      Boot-Loaders); --no-verify: nicht vergleichen
  --accept-unconfirmed
                      einen unbestätigten Download (legacy: der Loader bestätigt
                      nichts) als Erfolg werten: Exit-Status 0 statt 3
  --json BERICHT      den Abschlussbericht auch als JSON in diese Datei schreiben;
                      &quot;-&quot; schreibt ihn auf die Standardausgabe, alles andere geht dann
                      auf die Standardfehlerausgabe. Eine vorhandene Datei wird nur
                      ersetzt, wenn sie ein Bericht von lxa-flash (oder leer) ist;
                      /dev/null nimmt ihn ohne Spur; Meldungen: {&quot;code&quot;, &quot;text&quot;}
  -q, --quiet         keine Fortschrittszeilen und keine Tabelle (Fehler schon)
  --lang SPRACHE      Sprache der Ausgabe: de oder en (ohne Angabe nach dem Locale)
  --wait              Produktionsplatz: Geräte zu -p MUSTER (&apos;/dev/ttyUSB*&apos;) beim
                      Einstecken laden; --count N: Ende nach N, --log DATEI: JSON-Zeilen
  -h, --help          diese Hilfe
  -V, --version       die Version

Exit-Status: 0 wenn jeder Port erfolgreich war, 1 wenn ein Port fehlschlug, 2 bei
falschem Aufruf oder einer abgelehnten Datei (dann wurde kein Port berührt), 3 wenn
kein Port fehlschlug, aber ein Download unbestätigt blieb (legacy; 0 mit
--accept-unconfirmed), 130 nach Strg-C, 143 nach SIGTERM oder SIGHUP (nur wenn ein
Download dadurch abgebrochen wurde). --wait: je Einheit; 2 auch bei Protokollfehler.
</source>
        <translation>Usage: lxa-flash --procedure app|legacy|isp -p DEVICE [-p DEVICE]...
                 [--line ENTRY] [--verify|--no-verify] [--accept-unconfirmed]
                 [--json REPORT|-] [-q] [--lang de|en] FILE.hex

Loads a firmware file (Intel HEX) into one or more monitors, on every port at
once, with the same procedures as the LXA Service Tool&apos;s window. The file may
also be a pipe; it is read once and goes to every port.

  --procedure app     download through the monitor application (&quot;Update (VRN)&quot;)
              legacy  download through the older line loader (&quot;Update (Realterm)&quot;)
              isp     download through the controller&apos;s boot loader (&quot;Update (Bootloader)&quot;)
  -p, --port DEVICE   a number n (COMn, /dev/ttyS&lt;n-1&gt;), a device path, a name
                      below /dev or a network port (rfc2217://HOST:PORT,
                      socket://HOST:PORT); give it more than once for several monitors
  --line ENTRY        line settings, as a number or as text: 0 &quot;115200,8,E,1&quot;,
                      1 &quot;460800,8,E,1&quot;, 2 &quot;115200,8,N,1&quot; (without it as entry 0;
                      isp always runs at 115200,8,N,1)
  --verify            isp only: compare every block with the RAM after it is copied
                      (the default; from 0x40 on, below lie the boot loader&apos;s
                      vectors); --no-verify: do not compare
  --accept-unconfirmed
                      count an unconfirmed download (legacy: the loader confirms
                      nothing) as a success: exit status 0 instead of 3
  --json REPORT       also write the closing report as JSON to this file;
                      &quot;-&quot; writes it to standard output, everything else then goes
                      to standard error. An existing file is only replaced when it
                      is a report of lxa-flash (or empty); /dev/null takes it
                      without a trace; messages: {&quot;code&quot;, &quot;text&quot;}
  -q, --quiet         no progress lines and no table (failures are still shown)
  --lang LANGUAGE     language of the output: de or en (without it from the locale)
  --wait              production station: flash devices of -p PATTERN (&apos;/dev/ttyUSB*&apos;)
                      as they are plugged in; --count N: end after N, --log FILE: JSON lines
  -h, --help          this help
  -V, --version       the version

Exit status: 0 when every port succeeded, 1 when a port failed, 2 for a wrong
command line or a refused file (then no port was touched), 3 when no port
failed but a download stayed unconfirmed (legacy; 0 with --accept-unconfirmed),
130 after Ctrl-C, 143 after SIGTERM or SIGHUP (only when they cut a download
short). --wait: per unit; 2 also when the log cannot be written.
</translation>
    </message>
</context>
<context>
    <name>lxa::FlashMain</name>
    <message>
        <source>lxa-flash: Fehler: Bericht konnte nicht geschrieben werden: %1</source>
        <translation>lxa-flash: Error: the report could not be written: %1</translation>
    </message>
    <message>
        <source>lxa-flash: Fehler: %1</source>
        <translation>lxa-flash: Error: %1</translation>
    </message>
    <message>
        <source>lxa-flash: wird gestoppt …</source>
        <translation>lxa-flash: stopping …</translation>
    </message>
    <message>
        <source>Gestoppt, bevor der Port geöffnet wurde</source>
        <translation>Stopped before the port was opened</translation>
    </message>
    <message>
        <source>Der Lauf hat seinen Bericht nicht beendet</source>
        <translation>The run has not finished its report</translation>
    </message>
    <message>
        <source>Fehler: Datei kann nicht geöffnet werden: %1</source>
        <translation>Error: cannot open file: %1</translation>
    </message>
    <message>
        <source>lxa-flash: %1 wird nicht gesendet</source>
        <translation>lxa-flash: %1 is not sent</translation>
    </message>
    <message>
        <source>Fehler: %1 enthält keinen Datensatz mit Daten – nichts zu senden</source>
        <translation>Error: %1 holds no data record – nothing to send</translation>
    </message>
</context>
<context>
    <name>lxa::FlashRun</name>
    <message>
        <source>Fehler: Der Auftrag konnte nicht gestartet werden (%1)</source>
        <translation>Error: the job could not be started (%1)</translation>
    </message>
    <message>
        <source>das Gerät %1 ist zweimal angegeben (--port %2 und --port %3)</source>
        <translation>the device %1 is given twice (--port %2 and --port %3)</translation>
    </message>
</context>
<context>
    <name>lxa::ReportFile</name>
    <message>
        <source>--json %1 kann nicht geprüft werden – es wird kein Bericht dorthin geschrieben</source>
        <translation>--json %1 cannot be checked – no report is written there</translation>
    </message>
    <message>
        <source>--json %1 ist ein Verweis ins Leere – es wird kein Bericht dorthin geschrieben</source>
        <translation>--json %1 is a link that leads nowhere – no report is written there</translation>
    </message>
    <message>
        <source>--json %1 ist die Firmware-Datei selbst – sie wird nicht überschrieben</source>
        <translation>--json %1 is the firmware file itself – it is not overwritten</translation>
    </message>
    <message>
        <source>--json %1 ist ein Ordner – der Bericht braucht einen Dateinamen</source>
        <translation>--json %1 is a folder – the report needs a file name</translation>
    </message>
    <message>
        <source>--json %1 ist keine gewöhnliche Datei (ein Gerät, eine FIFO oder ein Socket) – es wird kein Bericht dorthin geschrieben</source>
        <translation>--json %1 is not a regular file (a device, a FIFO or a socket) – no report is written there</translation>
    </message>
    <message>
        <source>--json %1 ist kein Bericht von lxa-flash – die Datei wird nicht überschrieben</source>
        <translation>--json %1 is not a report of lxa-flash – the file is not overwritten</translation>
    </message>
</context>
<context>
    <name>lxa::Station</name>
    <message>
        <source>Einheit %1 an %2: Start</source>
        <translation>Unit %1 on %2: start</translation>
    </message>
    <message>
        <source>Teile-ID %1</source>
        <translation>part ID %1</translation>
    </message>
    <message>
        <source>Boot-Code %1</source>
        <translation>boot code %1</translation>
    </message>
    <message>
        <source>Antwort „%1“</source>
        <translation>answer &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Einheit %1 an %2: %3, %4 s</source>
        <translation>Unit %1 on %2: %3, %4 s</translation>
    </message>
    <message>
        <source>Einheit %1 an %2: %3 (%4), %5 s</source>
        <translation>Unit %1 on %2: %3 (%4), %5 s</translation>
    </message>
    <message>
        <source>Einheit %1 an %2: %3, %4 s – %5</source>
        <translation>Unit %1 on %2: %3, %4 s – %5</translation>
    </message>
    <message>
        <source>Einheit %1 an %2: %3 (%4), %5 s – %6</source>
        <translation>Unit %1 on %2: %3 (%4), %5 s – %6</translation>
    </message>
    <message>
        <source>Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 unbestätigt</source>
        <translation>Units: %1 succeeded, %2 failed, %3 unconfirmed</translation>
    </message>
    <message>
        <source>Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 unbestätigt; Zeit je Einheit (Median): %4 s</source>
        <translation>Units: %1 succeeded, %2 failed, %3 unconfirmed; time per unit (median): %4 s</translation>
    </message>
    <message>
        <source>Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 unbestätigt, %4 gestoppt; Zeit je Einheit (Median): %5 s</source>
        <translation>Units: %1 succeeded, %2 failed, %3 unconfirmed, %4 stopped; time per unit (median): %5 s</translation>
    </message>
</context>
<context>
    <name>lxa::StationRun</name>
    <message>
        <source>lxa-flash: Fehler: Bericht und Protokoll sind dieselbe Datei (%1)</source>
        <translation>lxa-flash: Error: the report and the log are the same file (%1)</translation>
    </message>
    <message>
        <source>lxa-flash: Fehler: %1</source>
        <translation>lxa-flash: Error: %1</translation>
    </message>
    <message>
        <source>lxa-flash: Fehler: Die Geräteordner können nicht beobachtet werden (%1)</source>
        <translation>lxa-flash: Error: the device folders cannot be watched (%1)</translation>
    </message>
    <message>
        <source>Warte auf Geräte: %1 (Ende mit Strg-C)</source>
        <translation>Waiting for devices: %1 (Ctrl-C ends)</translation>
    </message>
    <message>
        <source>lxa-flash: Fehler: Das Protokoll %1 kann nicht geschrieben werden (%2) – keine weitere Einheit</source>
        <translation>lxa-flash: Error: the log %1 cannot be written (%2) – no further unit</translation>
    </message>
    <message>
        <source>lxa-flash: wird gestoppt …</source>
        <translation>lxa-flash: stopping …</translation>
    </message>
    <message>
        <source>Das Protokoll %1 konnte nicht geschrieben werden</source>
        <translation>The log %1 could not be written</translation>
    </message>
</context>
<context>
    <name>lxa::UnitLog</name>
    <message>
        <source>das Protokoll %1 kann nicht geöffnet werden (%2)</source>
        <translation>the log %1 cannot be opened (%2)</translation>
    </message>
    <message>
        <source>das Protokoll %1 ist die Firmware-Datei selbst</source>
        <translation>the log %1 is the firmware file itself</translation>
    </message>
    <message>
        <source>das Protokoll %1 ist keine gewöhnliche Datei</source>
        <translation>the log %1 is not a regular file</translation>
    </message>
    <message>
        <source>das Protokoll %1 kann nicht geschrieben werden (%2)</source>
        <translation>the log %1 cannot be written (%2)</translation>
    </message>
</context>
</TS>
