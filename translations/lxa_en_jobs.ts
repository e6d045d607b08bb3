<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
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
</TS>
