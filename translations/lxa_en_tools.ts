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
</TS>
