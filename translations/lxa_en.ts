<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>lxa::Charts</name>
    <message>
        <source>Aufruf: lxa-charts [-q] VERZEICHNIS

Zeichnet die Farbmessungs-Diagramme des Menü-Simulators (Normfarbtafeln mit
Spektralfarbenzug, Farbdreieck, Toleranzfeldern und EBU-Testfarben) und schreibt jedes
gezeichnete Diagramm als VERZEICHNIS/&lt;Name&gt;.png; VERZEICHNIS wird angelegt, wenn es
fehlt. Jede geschriebene Datei steht auf einer eigenen Zeile. Eine Anzeige wird nicht
gebraucht.

  -q, --quiet     die geschriebenen Dateien nicht nennen (Fehler schon)
  --lang SPRACHE  Sprache der Ausgaben: de oder en
  -h, --help      diese Hilfe
  -V, --version   die Version

Exit-Status: 0 wenn jedes Diagramm geschrieben wurde, 1 sonst, 2 bei falschem Aufruf.
</source>
        <translation>Usage: lxa-charts [-q] DIRECTORY

Draws the colour measurement charts of the menu simulator (chromaticity diagrams with
the spectral locus, colour triangle, tolerance fields and EBU test colours) and writes
every drawn chart as DIRECTORY/&lt;name&gt;.png; DIRECTORY is created if it is missing.
Every file written is named on a line of its own. No display is needed.

  -q, --quiet     do not name the files written (errors are still shown)
  --lang LANG     language of the output: de or en
  -h, --help      this help
  -V, --version   the version

Exit status: 0 when every chart was written, 1 otherwise, 2 for wrong usage.
</translation>
    </message>
    <message>
        <source>unbekannte Option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>--lang braucht eine SPRACHE</source>
        <translation>--lang needs a LANG</translation>
    </message>
    <message>
        <source>falscher Aufruf</source>
        <translation>wrong usage</translation>
    </message>
    <message>
        <source>VERZEICHNIS fehlt</source>
        <translation>DIRECTORY is missing</translation>
    </message>
    <message>
        <source>genau ein VERZEICHNIS erwartet</source>
        <translation>exactly one DIRECTORY expected</translation>
    </message>
    <message>
        <source>Verzeichnis kann nicht angelegt werden: %1</source>
        <translation>cannot create directory: %1</translation>
    </message>
    <message>
        <source>Datei kann nicht geschrieben werden: %1</source>
        <translation>cannot write file: %1</translation>
    </message>
</context>
<context>
    <name>lxa::FileImage</name>
    <message>
        <source>Fehler: %1 ist zu groß (mehr als %2 Bytes) – nichts gesendet</source>
        <translation>Error: %1 is too large (more than %2 bytes) – nothing sent</translation>
    </message>
    <message>
        <source>Fehler: %1 ist zu groß (%2 Bytes, höchstens %3 Bytes) – nichts gelesen</source>
        <translation>Error: %1 is too large (%2 bytes, at most %3 bytes) – nothing read</translation>
    </message>
</context>
<context>
    <name>lxa::FileSending</name>
    <message>
        <source>Fehler: Zeile %1 ist %2 Bytes lang (höchstens %3 Bytes je Zeile) – Datei nicht gesendet</source>
        <translation>Error: line %1 is %2 bytes long (at most %3 bytes per line) – file not sent</translation>
    </message>
    <message>
        <source>%1 geöffnet</source>
        <translation>%1 opened</translation>
    </message>
    <message>
        <source>%1 Bytes gelesen</source>
        <translation>%1 bytes read</translation>
    </message>
    <message>
        <source>Übertrage Textdatei</source>
        <translation>Sending text file</translation>
    </message>
    <message>
        <source>Übertrage Binärdatei</source>
        <translation>Sending binary file</translation>
    </message>
</context>
<context>
    <name>lxa::FirmwareFile</name>
    <message>
        <source>Page: 0x%1 (Skipped)</source>
        <translation>Page: 0x%1 (Skipped)</translation>
    </message>
    <message>
        <source>Page: 0x%1</source>
        <translation>Page: 0x%1</translation>
    </message>
    <message>
        <source>%1 geöffnet</source>
        <translation>%1 opened</translation>
    </message>
    <message>
        <source>%1 Bytes gelesen</source>
        <translation>%1 bytes read</translation>
    </message>
</context>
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
        <source>das Gerät %1 ist zweimal angegeben (--port %2 und --port %3)</source>
        <translation>the device %1 is given twice (--port %2 and --port %3)</translation>
    </message>
</context>
<context>
    <name>lxa::HexFile</name>
    <message>
        <source>Fehler: Die Datei endet ohne Ende-Datensatz – sie ist vermutlich abgeschnitten</source>
        <translation>Error: the file ends without an end-of-file record – it is probably truncated</translation>
    </message>
    <message>
        <source>Prüfe Hex File</source>
        <translation>Checking HEX file</translation>
    </message>
    <message>
        <source>Fehlercode: %1</source>
        <translation>Error code: %1</translation>
    </message>
    <message>
        <source>Anzahl Fehler: %1</source>
        <translation>Number of errors: %1</translation>
    </message>
</context>
<context>
    <name>lxa::IspBlocks</name>
    <message>
        <source>Fehler: Daten an Adresse 0x%1 (%2 Bytes) liegen außerhalb der Sektoren 0 bis %3 und können nicht geschrieben werden</source>
        <translation>Error: data at address 0x%1 (%2 bytes) lie outside sectors 0 to %3 and cannot be written</translation>
    </message>
    <message>
        <source>Fehler: Die Datei enthält keine Daten für die Sektoren 0 bis %1 – der Flash wird nicht gelöscht</source>
        <translation>Error: the file holds no data for sectors 0 to %1 – the flash is not erased</translation>
    </message>
    <message>
        <source>Fehler: Die Datei enthält keine Vektortabelle (keine Daten bei 0x00 bis 0x1F) – der Monitor könnte danach nicht starten; der Flash wird nicht gelöscht</source>
        <translation>Error: the file holds no vector table (no data at 0x00 to 0x1F) – the monitor might not start afterwards; the flash is not erased</translation>
    </message>
    <message>
        <source>Fehler: Die Vektortabelle der Datei ist unvollständig, es fehlen die Bytes %1 (nur 0x14–0x17, die Prüfsumme, darf fehlen) – der Monitor könnte danach nicht starten; der Flash wird nicht gelöscht</source>
        <translation>Error: the file&apos;s vector table is incomplete, bytes %1 are missing (only 0x14–0x17, the checksum, may be missing) – the monitor might not start afterwards; the flash is not erased</translation>
    </message>
</context>
<context>
    <name>lxa::IspDownload</name>
    <message>
        <source>Sending Synchronisation Character 0x3F</source>
        <translation>Sending synchronisation character 0x3F</translation>
    </message>
    <message>
        <source>Sending Synchronisation Confimation</source>
        <translation>Sending synchronisation confirmation</translation>
    </message>
    <message>
        <source>Sending Crystal Frequency</source>
        <translation>Sending crystal frequency</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Prepare Flash Erase</source>
        <translation>Prepare flash erase</translation>
    </message>
    <message>
        <source>Flash Erase</source>
        <translation>Flash erase</translation>
    </message>
    <message>
        <source>Fehler: Der Boot-Loader hat nach der Antwort auf „%1“ weitere Bytes gesendet – welche Antwort zu welchem Befehl gehört, ist nicht sicher; das Programm wird nicht gestartet</source>
        <translation>Error: the boot loader sent further bytes after its answer to &quot;%1&quot; – which answer belongs to which command is uncertain; the program is not started</translation>
    </message>
    <message>
        <source>Fehler: Vergleich fehlgeschlagen – der Flash ab 0x%1 (%2 Bytes) stimmt nicht mit den gesendeten Daten überein (erste Abweichung bei Adresse 0x%3)</source>
        <translation>Error: compare failed – the flash from 0x%1 (%2 bytes) does not match the data sent (first difference at address 0x%3)</translation>
    </message>
    <message>
        <source>Fehler: Vergleich fehlgeschlagen – der Flash ab 0x%1 (%2 Bytes) stimmt nicht mit den gesendeten Daten überein (Rückgabewert %3)</source>
        <translation>Error: compare failed – the flash from 0x%1 (%2 bytes) does not match the data sent (return code %3)</translation>
    </message>
</context>
<context>
    <name>lxa::JobFrame</name>
    <message>
        <source>%1 Bytes übertragen</source>
        <translation>%1 bytes sent</translation>
    </message>
    <message>
        <source>Fehler: %1 wird von einem anderen Programm benutzt</source>
        <translation>Error: %1 is in use by another program</translation>
    </message>
    <message>
        <source>Hinweis: Keine Berechtigung für %1 – der Benutzer muss Mitglied der Gruppe dialout sein (sudo usermod -aG dialout $USER, dann neu anmelden)</source>
        <translation>Note: no permission for %1 – the user must be a member of the group dialout (sudo usermod -aG dialout $USER, then log in again)</translation>
    </message>
    <message>
        <source>Fehler: COM-Nr „%1“ nennt keinen Port (eine Nummer n oder COMn für /dev/ttyS&lt;n-1&gt;, einen Gerätenamen wie ttyUSB0, einen Pfad oder eine Netzadresse wie rfc2217://HOST:PORT)</source>
        <translation>Error: COM no. &quot;%1&quot; names no port (a number n or COMn for /dev/ttyS&lt;n-1&gt;, a device name such as ttyUSB0, a path or a network address such as rfc2217://HOST:PORT)</translation>
    </message>
    <message>
        <source>Fehler: %1 nicht gefunden</source>
        <translation>Error: %1 not found</translation>
    </message>
    <message>
        <source>Fehler: %1 ist keine serielle Schnittstelle</source>
        <translation>Error: %1 is not a serial port</translation>
    </message>
    <message>
        <source>Fehler: %1 ist keine gültige Netzadresse (rfc2217://HOST:PORT oder socket://HOST:PORT, IPv6 in Klammern: [::1]:7000)</source>
        <translation>Error: %1 is not a valid network address (rfc2217://HOST:PORT or socket://HOST:PORT, IPv6 in brackets: [::1]:7000)</translation>
    </message>
    <message>
        <source>Fehler: %1: Rechner unbekannt</source>
        <translation>Error: %1: unknown host</translation>
    </message>
    <message>
        <source>Fehler: %1: Verbindung abgelehnt</source>
        <translation>Error: %1: connection refused</translation>
    </message>
    <message>
        <source>Fehler: %1: keine Verbindung innerhalb von 3 s</source>
        <translation>Error: %1: no connection within 3 s</translation>
    </message>
    <message>
        <source>Fehler: %1 bietet keine Port-Steuerung (RFC 2217) an</source>
        <translation>Error: %1 offers no port control (RFC 2217)</translation>
    </message>
    <message>
        <source>Fehler: %1: Rechnername nicht innerhalb von 3 s aufgelöst (der Namensdienst antwortet nicht)</source>
        <translation>Error: %1: host name not resolved within 3 s (the name service does not answer)</translation>
    </message>
    <message>
        <source>Fehler: %1: Rechnername derzeit nicht auflösbar (der Namensdienst antwortet nicht)</source>
        <translation>Error: %1: host name cannot be resolved at the moment (the name service does not answer)</translation>
    </message>
    <message>
        <source>Fehler: %1 hat die Verbindung sofort wieder beendet</source>
        <translation>Error: %1 closed the connection at once</translation>
    </message>
    <message>
        <source>Fehler: %1 hat die Verbindung beendet: „%2“</source>
        <translation>Error: %1 closed the connection: &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Fehler: %1 kann nicht geöffnet werden (%2)</source>
        <translation>Error: %1 cannot be opened (%2)</translation>
    </message>
    <message>
        <source>Baudrate</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>Datenbits</source>
        <translation>data bits</translation>
    </message>
    <message>
        <source>Parität</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>Stoppbits</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>Flusssteuerung</source>
        <translation>flow control</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Hardware (RTS/CTS)</source>
        <translation>hardware (RTS/CTS)</translation>
    </message>
    <message>
        <source>an</source>
        <translation>on</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Code %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>Fehler: %1 lehnt die Einstellung %2 = %3 ab (gesetzt: %4)</source>
        <translation>Error: %1 refuses the setting %2 = %3 (set: %4)</translation>
    </message>
    <message>
        <source>Fehler: %1 beantwortet die Einstellung %2 nicht innerhalb von 2 s</source>
        <translation>Error: %1 does not answer the setting %2 within 2 s</translation>
    </message>
    <message>
        <source>Hinweis: %1 beantwortet das Abschalten von DTR und RTS nicht (der Server kann diese Leitungen wohl nicht schalten)</source>
        <translation>Note: %1 does not answer switching off DTR and RTS (the server probably cannot switch these lines)</translation>
    </message>
    <message>
        <source>Hinweis: %1 antwortet nicht mit Telnet – ist es ein roher TCP-Port? Dann socket:// statt rfc2217:// verwenden</source>
        <translation>Note: %1 does not answer with Telnet – is it a raw TCP port? Then use socket:// instead of rfc2217://</translation>
    </message>
    <message>
        <source>Verbunden mit %1 (%2)</source>
        <translation>Connected to %1 (%2)</translation>
    </message>
    <message>
        <source>Verbunden mit %1, Leitungseinstellungen nicht gesetzt</source>
        <translation>Connected to %1, line settings not set</translation>
    </message>
    <message>
        <source>Fehler: Die Verbindung zu %1 ist unterbrochen</source>
        <translation>Error: the connection to %1 is lost</translation>
    </message>
    <message>
        <source>Kein Port offen</source>
        <translation>No port open</translation>
    </message>
    <message>
        <source>%1 ist nicht offen</source>
        <translation>%1 is not open</translation>
    </message>
    <message>
        <source>%1 offen, Leitungseinstellungen fest am Server</source>
        <translation>%1 open, line settings fixed at the server</translation>
    </message>
    <message>
        <source>%1 offen, Leitungseinstellungen nicht gesetzt</source>
        <translation>%1 open, line settings not set</translation>
    </message>
    <message>
        <source>%1 offen mit %2</source>
        <translation>%1 open with %2</translation>
    </message>
</context>
<context>
    <name>lxa::JobRunner</name>
    <message>
        <source>Fehler: Der Auftrag konnte nicht gestartet werden (%1)</source>
        <translation>Error: the job could not be started (%1)</translation>
    </message>
</context>
<context>
    <name>lxa::Kvc</name>
    <message>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Aufruf: lxa-kvc [-q] BILD.bmp [--out-dir VERZEICHNIS]
        lxa-kvc [-q] --decode DATEI.kvc AUSGABE.bmp

Wandelt eine Bitmap in den komprimierten Bildstrom der LXA-Monitore (kvc), wie die
Bildwandlung des Service Tools: kvc_&lt;Name&gt;.c (C-Quelltext für die Firmware),
kvc_&lt;Name&gt;.kvc (binär) und die Vorschau kvc_&lt;Name&gt;.bmp, neben der Bitmap oder in
VERZEICHNIS. --decode macht aus einer .kvc-Datei wieder eine 24-Bit-Bitmap.

  --out-dir VERZEICHNIS   die drei Dateien dorthin statt neben die Bitmap
  --decode                eine .kvc-Datei in eine Bitmap zurückwandeln
  -q, --quiet             nur Fehler ausgeben, keine Fortschrittszeilen
  --lang SPRACHE          Sprache der Ausgaben: de oder en
  -h, --help              diese Hilfe
  -V, --version           die Version

Exit-Status: 0 wenn jede Datei geschrieben wurde, 1 bei einem Fehler, 2 bei falschem Aufruf.
</source>
        <translation>Usage: lxa-kvc [-q] PICTURE.bmp [--out-dir DIRECTORY]
       lxa-kvc [-q] --decode FILE.kvc OUTPUT.bmp

Converts a bitmap into the compressed picture stream of the LXA monitors (kvc), like the
picture conversion of the Service Tool: kvc_&lt;name&gt;.c (C source for the firmware),
kvc_&lt;name&gt;.kvc (binary) and the preview kvc_&lt;name&gt;.bmp, beside the bitmap or in
DIRECTORY. --decode turns a .kvc file back into a 24-bit bitmap.

  --out-dir DIRECTORY     write the three files there instead of beside the bitmap
  --decode                turn a .kvc file back into a bitmap
  -q, --quiet             show errors only, no progress lines
  --lang LANG             language of the output: de or en
  -h, --help              this help
  -V, --version           the version

Exit status: 0 when every file was written, 1 on an error, 2 for wrong usage.
</translation>
    </message>
    <message>
        <source>Fehler: unbekannte Kennung 0x%1 an Stelle %2</source>
        <translation>Error: unknown marker 0x%1 at position %2</translation>
    </message>
    <message>
        <source>Fehler: Bildzeile vor dem Kopfsatz an Stelle %1</source>
        <translation>Error: picture line before the header record at position %1</translation>
    </message>
    <message>
        <source>Fehler: Datensatz abgeschnitten an Stelle %1</source>
        <translation>Error: record cut short at position %1</translation>
    </message>
    <message>
        <source>Fehler: keine KVC-Datei: %1</source>
        <translation>Error: not a KVC file: %1</translation>
    </message>
    <message>
        <source>Fehler: Bild zu groß: %1 x %2</source>
        <translation>Error: picture too large: %1 x %2</translation>
    </message>
    <message>
        <source>Fehler: zu wenig Speicher</source>
        <translation>Error: not enough memory</translation>
    </message>
    <message>
        <source>Erzeuge: %1</source>
        <translation>Writing: %1</translation>
    </message>
    <message>
        <source>Fehler: Datei konnte nicht geschrieben werden: %1</source>
        <translation>Error: file could not be written: %1</translation>
    </message>
    <message>
        <source>unbekannte Option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>--lang braucht eine SPRACHE</source>
        <translation>--lang needs a LANG</translation>
    </message>
    <message>
        <source>--out-dir braucht ein VERZEICHNIS</source>
        <translation>--out-dir needs a DIRECTORY</translation>
    </message>
    <message>
        <source>--decode nimmt kein --out-dir</source>
        <translation>--decode takes no --out-dir</translation>
    </message>
    <message>
        <source>--decode braucht DATEI.kvc und AUSGABE.bmp</source>
        <translation>--decode needs FILE.kvc and OUTPUT.bmp</translation>
    </message>
    <message>
        <source>--out-dir ist mehrfach angegeben</source>
        <translation>--out-dir is given more than once</translation>
    </message>
    <message>
        <source>BILD.bmp fehlt</source>
        <translation>PICTURE.bmp is missing</translation>
    </message>
    <message>
        <source>genau ein BILD.bmp erwartet</source>
        <translation>exactly one PICTURE.bmp expected</translation>
    </message>
</context>
<context>
    <name>lxa::KvcFiles</name>
    <message>
        <source>Fehler: Datei konnte nicht gelesen werden: %1</source>
        <translation>Error: file could not be read: %1</translation>
    </message>
    <message>
        <source>Fehler: keine KVC-Datei (zu kurz): %1</source>
        <translation>Error: not a KVC file (too short): %1</translation>
    </message>
    <message>
        <source>Fehler: keine KVC-Datei: %1</source>
        <translation>Error: not a KVC file: %1</translation>
    </message>
    <message>
        <source>Fehler: KVC-Datei zu groß: %1</source>
        <translation>Error: KVC file too large: %1</translation>
    </message>
    <message>
        <source>Fehler: KVC-Datei unvollständig: %1</source>
        <translation>Error: KVC file incomplete: %1</translation>
    </message>
</context>
<context>
    <name>lxa::Language</name>
    <message>
        <source>unbekannte Sprache %1 (de oder en)</source>
        <translation>unknown language %1 (de or en)</translation>
    </message>
</context>
<context>
    <name>lxa::LegacyDownload</name>
    <message>
        <source>Fehler: Datensatz mit %1 Datenbytes – dieser Loader nimmt höchstens %2 Datenbytes je Zeile</source>
        <translation>Error: record with %1 data bytes – this loader takes at most %2 data bytes per line</translation>
    </message>
    <message>
        <source>Starte Download</source>
        <translation>Starting download</translation>
    </message>
    <message>
        <source>Hinweis: Der Monitor bestätigt diesen Download nicht – bitte am Monitor prüfen.</source>
        <translation>Note: the monitor does not confirm this download – please check on the monitor.</translation>
    </message>
</context>
<context>
    <name>lxa::MonitorProtocol</name>
    <message>
        <source>Fehler: Zeile zu lang (%1 Bytes, höchstens %2) – nicht gesendet</source>
        <translation>Error: line too long (%1 bytes, at most %2) – not sent</translation>
    </message>
</context>
<context>
    <name>lxa::PictureConversion</name>
    <message>
        <source>Fehler: Bild zu groß – keine Dateien erzeugt</source>
        <translation>Error: picture too large – no files written</translation>
    </message>
    <message>
        <source>Fehler: Datei konnte nicht geschrieben werden: %1</source>
        <translation>Error: file could not be written: %1</translation>
    </message>
    <message>
        <source>Die Bilddatei wurde nicht gefunden: %1</source>
        <translation>The picture file was not found: %1</translation>
    </message>
    <message>
        <source>Die Bilddatei kann nicht gelesen werden: %1</source>
        <translation>The picture file cannot be read: %1</translation>
    </message>
    <message>
        <source>Die Datei ist keine lesbare Bitmap: %1</source>
        <translation>The file is not a readable bitmap: %1</translation>
    </message>
    <message>
        <source>Die Bilddaten sind fehlerhaft: %1</source>
        <translation>The picture data are damaged: %1</translation>
    </message>
    <message>
        <source>Das Bild kann nicht geladen werden: %1</source>
        <translation>The picture cannot be loaded: %1</translation>
    </message>
    <message>
        <source>Die Bilddatei ist unvollständig (ihre Bilddaten enden früher, als ihr Kopf angibt): %1</source>
        <translation>The picture file is incomplete (its picture data end earlier than its header says): %1</translation>
    </message>
    <message>
        <source>Komprimiere %1</source>
        <translation>Compressing %1</translation>
    </message>
    <message>
        <source>Erzeuge: %1</source>
        <translation>Writing: %1</translation>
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
    <name>lxa::Settings</name>
    <message>
        <source>Fehler: Einstellung %1 hat keinen gültigen Wert – der Anfangswert bleibt</source>
        <translation>Error: setting %1 has no valid value – the initial value stays</translation>
    </message>
    <message>
        <source>Fehler: Die Einstellungsdatei %1 kann nicht gelesen werden – es gelten die Anfangswerte</source>
        <translation>Error: the settings file %1 cannot be read – the initial values apply</translation>
    </message>
</context>
<context>
    <name>lxa::StartUp</name>
    <message>
        <source>unbekannte Option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>die Option %1 braucht einen Wert</source>
        <translation>the option %1 needs a value</translation>
    </message>
    <message>
        <source>die Option %1 nimmt keinen Wert</source>
        <translation>the option %1 takes no value</translation>
    </message>
    <message>
        <source>unerwartetes Argument %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>die Option --capture-timestamps gilt nur mit --capture</source>
        <translation>the option --capture-timestamps only applies with --capture</translation>
    </message>
    <message>
        <source>Aufruf: lxa-service-tool [--simulator] [--capture DATEI [--capture-timestamps]]
                         [--lang SPRACHE]

Das LXA Service Tool: Firmware von LXA-Monitoren über RS-232 aktualisieren, mit dem Monitor
im Terminal sprechen, Dateien senden und Bilder in das kvc-Format wandeln. Port, Einstellungen
und Dateipfade stehen im Fenster und werden beim Schließen gespeichert
($XDG_CONFIG_HOME/KALVORENTISK/VRN1.0.json).

  --simulator      zeigt beim Start auch den Menü-Simulator (im Fenster: Strg+Umschalt+M)
  --capture DATEI  schneidet alles, was der Monitor sendet, in DATEI mit (hinten angefügt)
  --capture-timestamps
                   dabei jede Zeile mit ihrer Ankunftszeit davor
  --lang SPRACHE   de oder en: die Sprache des Werkzeugs (sonst nach dem Gebietsschema)
  -h, --help       diese Hilfe
  -V, --version    die Version

Ohne Hardware: make run im Quellbaum startet das Werkzeug am Monitor-Emulator.
</source>
        <translation>Usage: lxa-service-tool [--simulator] [--capture FILE [--capture-timestamps]]
                        [--lang LANGUAGE]

The LXA Service Tool: update the firmware of LXA monitors over RS-232, talk to the monitor
in the terminal, send files and convert pictures into the kvc format. Port, settings
and file paths are set in the window and saved when it closes
($XDG_CONFIG_HOME/KALVORENTISK/VRN1.0.json).

  --simulator      also shows the menu simulator at the start (in the window: Ctrl+Shift+M)
  --capture FILE   captures everything the monitor sends into FILE (appended at the end)
  --capture-timestamps
                   with each line&apos;s time of arrival in front of it
  --lang LANGUAGE  de or en: the tool&apos;s language (otherwise from the locale)
  -h, --help       this help
  -V, --version    the version

Without hardware: make run in the source tree starts the tool with the monitor emulator.
</translation>
    </message>
    <message>
        <source>&lt;b&gt;LXA Service Tool %1&lt;/b&gt;&lt;br&gt;KALVORENTISK – VRN%2&lt;br&gt;&lt;br&gt;Firmware-Update, Terminal, Dateiversand und Bildwandlung für die LXA-Monitore über RS-232.</source>
        <translation>&lt;b&gt;LXA Service Tool %1&lt;/b&gt;&lt;br&gt;KALVORENTISK – VRN%2&lt;br&gt;&lt;br&gt;Firmware update, terminal, file transfer and picture conversion for the LXA monitors over RS-232.</translation>
    </message>
    <message>
        <source>Über LXA Service Tool</source>
        <translation>About LXA Service Tool</translation>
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
    <name>lxa::Status</name>
    <message>
        <source>Fehler: Datei kann nicht geöffnet werden</source>
        <translation>Error: file cannot be opened</translation>
    </message>
    <message>
        <source>Fehler: Unerwartetes Zeilenende</source>
        <translation>Error: unexpected end of line</translation>
    </message>
    <message>
        <source>Fehler: Unerwartetes Zeichen</source>
        <translation>Error: unexpected character</translation>
    </message>
    <message>
        <source>Fehler: Falscher Zeilenstart</source>
        <translation>Error: wrong start of line</translation>
    </message>
    <message>
        <source>Fehler: Ungültiger Datensatz</source>
        <translation>Error: invalid record</translation>
    </message>
    <message>
        <source>Fehler: Nicht alle Daten konnten gesendet werden</source>
        <translation>Error: not all data could be sent</translation>
    </message>
    <message>
        <source>Fehler: Zeitüberschreitung</source>
        <translation>Error: timeout</translation>
    </message>
    <message>
        <source>Fehler: Bestätigungsfehler</source>
        <translation>Error: acknowledgement error</translation>
    </message>
    <message>
        <source>Fehler: Überprüfung der Datei fehlerhaft</source>
        <translation>Error: file check failed</translation>
    </message>
    <message>
        <source>Fehler: COM-Parameter konnten nicht gesetzt werden</source>
        <translation>Error: COM parameters could not be set</translation>
    </message>
    <message>
        <source>Fehler: COM Port konnte nicht geöffnet werden</source>
        <translation>Error: COM port could not be opened</translation>
    </message>
    <message>
        <source>Datei fehlerfrei übertragen</source>
        <translation>File transferred without errors</translation>
    </message>
</context>
<context>
    <name>lxa::TForm7</name>
    <message>
        <source>HEX-Files (*.hex *.HEX);;Alle (*)</source>
        <translation>HEX files (*.hex *.HEX);;All (*)</translation>
    </message>
    <message>
        <source>TXT (*.TXT *.txt);;KVC Bilddateien (*.KVC *.kvc);;Alle (*)</source>
        <translation>TXT (*.TXT *.txt);;KVC picture files (*.KVC *.kvc);;All (*)</translation>
    </message>
    <message>
        <source>Bitmap (*.BMP *.bmp);;Alle (*)</source>
        <translation>Bitmap (*.BMP *.bmp);;All (*)</translation>
    </message>
    <message>
        <source>COM-Nr „%1“ nennt keinen Port</source>
        <translation>COM No. “%1” names no port</translation>
    </message>
    <message>
        <source>%1 ist nicht offen</source>
        <translation>%1 is not open</translation>
    </message>
    <message>
        <source>Fehler: Befehl nicht gesendet – %1 (zum Verbinden im Feld COM-Nr Enter drücken)</source>
        <translation>Error: command not sent – %1 (press Enter in the COM No. field to connect)</translation>
    </message>
    <message>
        <source>Fehler: Bytes nicht gesendet – %1 (zum Verbinden im Feld COM-Nr Enter drücken)</source>
        <translation>Error: bytes not sent – %1 (press Enter in the COM No. field to connect)</translation>
    </message>
    <message>
        <source>COM-Nr</source>
        <translation>COM No.</translation>
    </message>
    <message>
        <source>COM-Settings</source>
        <translation>COM settings</translation>
    </message>
    <message>
        <source>Firmware File (VRN)</source>
        <translation>Firmware file (VRN)</translation>
    </message>
    <message>
        <source>Firmware File (RealTerm)</source>
        <translation>Firmware file (RealTerm)</translation>
    </message>
    <message>
        <source>Firmware File (Bootloader)</source>
        <translation>Firmware file (bootloader)</translation>
    </message>
    <message>
        <source>Update (VRN)</source>
        <translation>Update (VRN)</translation>
    </message>
    <message>
        <source>Update (Realterm)</source>
        <translation>Update (RealTerm)</translation>
    </message>
    <message>
        <source>Update (Bootloader)</source>
        <translation>Update (bootloader)</translation>
    </message>
    <message>
        <source>Bitmap wählen und umwandeln</source>
        <translation>Choose and convert a bitmap</translation>
    </message>
    <message>
        <source>Load Terminal</source>
        <translation>Load Terminal</translation>
    </message>
    <message>
        <source>Save Terminal</source>
        <translation>Save Terminal</translation>
    </message>
    <message>
        <source>Send Terminal</source>
        <translation>Send Terminal</translation>
    </message>
    <message>
        <source>Output &amp; Terminal Window</source>
        <translation>Output &amp; Terminal Window</translation>
    </message>
    <message>
        <source>Send File %1</source>
        <translation>Send File %1</translation>
    </message>
    <message>
        <source>Fehler: Bytes nicht gesendet – ein Auftrag läuft</source>
        <translation>Error: bytes not sent – a job is running</translation>
    </message>
    <message>
        <source>Fehler: Nicht alle Bytes konnten gesendet werden</source>
        <translation>Error: not all bytes could be sent</translation>
    </message>
    <message>
        <source>Fehler: %1 ist zu groß für das Terminal (%2 Bytes, höchstens %3)</source>
        <translation>Error: %1 is too large for the terminal (%2 bytes, at most %3)</translation>
    </message>
    <message>
        <source>Fehler: %1 kann nicht gelesen werden: %2</source>
        <translation>Error: %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Fehler: Befehl nicht gesendet – der Port wird gerade geöffnet</source>
        <translation>Error: command not sent – the port is being opened</translation>
    </message>
    <message>
        <source>„%1“ ist kein Eintrag – es gilt %2</source>
        <translation>“%1” is not an entry – %2 applies</translation>
    </message>
</context>
<context>
    <name>lxa::Terminal</name>
    <message>
        <source>Fehler: Zeile %1 ist zu lang (%2 Bytes, höchstens %3) – nichts gesendet</source>
        <translation>Error: line %1 is too long (%2 bytes, at most %3) – nothing sent</translation>
    </message>
    <message>
        <source>[Ältere Zeilen wurden entfernt – das Terminal behält die letzten %1 Zeilen]</source>
        <translation>[Older lines were removed – the terminal keeps the last %1 lines]</translation>
    </message>
</context>
<context>
    <name>lxa::TerminalCapture</name>
    <message>
        <source>Ordner %1 gibt es nicht</source>
        <translation>folder %1 does not exist</translation>
    </message>
    <message>
        <source>keine Schreibberechtigung</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>%1 ist ein Ordner</source>
        <translation>%1 is a folder</translation>
    </message>
    <message>
        <source>Datenträger voll</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>Speicherkontingent erschöpft</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>Datenträger ist schreibgeschützt</source>
        <translation>disk is read-only</translation>
    </message>
    <message>
        <source>Datei zu groß</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler des Datenträgers</source>
        <translation>input/output error of the disk</translation>
    </message>
    <message>
        <source>Systemfehler %1 (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
</context>
<context>
    <name>lxa::TerminalJob</name>
    <message>
        <source>Zeile %1: Zeichen „%2“ gibt es in Windows-1252 nicht – nichts gesendet</source>
        <translation>Line %1: character &quot;%2&quot; does not exist in Windows-1252 – nothing sent</translation>
    </message>
    <message>
        <source>Zeichen „%1“ gibt es in Windows-1252 nicht – nichts gesendet</source>
        <translation>Character &quot;%1&quot; does not exist in Windows-1252 – nothing sent</translation>
    </message>
</context>
<context>
    <name>lxa::TerminalView</name>
    <message>
        <source>Byte 0x%1 (in Windows-1252 nicht belegt)</source>
        <translation>Byte 0x%1 (unassigned in Windows-1252)</translation>
    </message>
    <message>
        <source>Suchen (Enter, F3, Umschalt+F3, Esc)</source>
        <translation>Find (Enter, F3, Shift+F3, Esc)</translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>Fehler: „%1“ sind keine Hex-Bytes (so: 1B 5B 31 6D, höchstens %2) – nichts gesendet</source>
        <translation>Error: “%1” are not hex bytes (like 1B 5B 31 6D, at most %2) – nothing sent</translation>
    </message>
    <message>
        <source>Bytes senden: hex, z. B. 1B 5B 31 6D (Enter sendet, Esc schließt)</source>
        <translation>Send bytes: hex, e.g. 1B 5B 31 6D (Enter sends, Esc closes)</translation>
    </message>
    <message>
        <source>Mitschnitt – an eine vorhandene Datei wird angehängt</source>
        <translation>Capture – appended to an existing file</translation>
    </message>
    <message>
        <source>Mitschnitt (*.log *.LOG *.txt *.TXT)</source>
        <translation>Capture (*.log *.LOG *.txt *.TXT)</translation>
    </message>
    <message>
        <source>Alle (*)</source>
        <translation>All (*)</translation>
    </message>
    <message>
        <source>Mitschnitt starten</source>
        <translation>Start capture</translation>
    </message>
    <message>
        <source>Fehler: Mitschnitt nach %1 nicht möglich: %2</source>
        <translation>Error: cannot capture to %1: %2</translation>
    </message>
    <message>
        <source>Mitschnitt nach %1 gestartet (mit Zeitstempeln) – wird angehängt (%2 Bytes schon darin)</source>
        <translation>Capture to %1 started (with timestamps) – appending (%2 bytes already in it)</translation>
    </message>
    <message>
        <source>Mitschnitt nach %1 gestartet – wird angehängt (%2 Bytes schon darin)</source>
        <translation>Capture to %1 started – appending (%2 bytes already in it)</translation>
    </message>
    <message>
        <source>Mitschnitt nach %1 gestartet (mit Zeitstempeln)</source>
        <translation>Capture to %1 started (with timestamps)</translation>
    </message>
    <message>
        <source>Mitschnitt nach %1 gestartet</source>
        <translation>Capture to %1 started</translation>
    </message>
    <message>
        <source>Mitschnitt nach %1 beendet (%2 Bytes)</source>
        <translation>Capture to %1 ended (%2 bytes)</translation>
    </message>
    <message>
        <source>Fehler: Mitschnitt nach %1 abgebrochen nach %2 Bytes: %3</source>
        <translation>Error: capture to %1 stopped after %2 bytes: %3</translation>
    </message>
    <message>
        <source>Suchen…</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>Zeitstempel</source>
        <translation>Timestamps</translation>
    </message>
    <message>
        <source>Mitschnitt beenden</source>
        <translation>Stop capture</translation>
    </message>
    <message>
        <source>Mitschnitt starten…</source>
        <translation>Start capture…</translation>
    </message>
    <message>
        <source>Mitschnitt mit Zeitstempeln…</source>
        <translation>Capture with timestamps…</translation>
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
