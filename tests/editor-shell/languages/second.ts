<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>QColorsetManager</name>
    <message>
        <source>Comments</source>
        <translation>Remarques</translation>
    </message>
</context>
</TS>
