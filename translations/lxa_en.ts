<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>lxa::Language</name>
    <message>
        <source>unbekannte Sprache %1 (de oder en)</source>
        <translation>unknown language %1 (de or en)</translation>
    </message>
</context>
</TS>
