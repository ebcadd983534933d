<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TwzArchiveState</name>
    <message>
        <source>The index names no data file</source>
        <translation>データファイルの指定がありません</translation>
    </message>
    <message>
        <source>The data file %1 is missing</source>
        <translation>データファイル %1 がありません</translation>
    </message>
    <message>
        <source>Cannot open the data file %1 (%2)</source>
        <translation>データファイル %1 は開けません (%2)</translation>
    </message>
    <message>
        <source>Entries pointing outside the data file: %1</source>
        <translation>%1 件のエントリがデータファイルの外を指しています</translation>
    </message>
</context>
<context>
    <name>TwzError</name>
    <message>
        <source>&apos;%1&apos; is not an integer</source>
        <translation>&apos;%1&apos; は整数ではありません</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>ファイル %1 は開けません</translation>
    </message>
    <message>
        <source>Cannot open folder %1</source>
        <translation>フォルダ %1 は開けません</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>ファイル %1 を作成できません</translation>
    </message>
    <message>
        <source>Error writing to the stream</source>
        <translation>ストリームへの書き込みエラー</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>メモリが足りません</translation>
    </message>
    <message>
        <source>%1 is not a cmb index</source>
        <translation>%1 は cmb インデックスではありません</translation>
    </message>
</context>
</TS>
