<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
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
</TS>
