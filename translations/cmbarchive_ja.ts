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
    <message>
        <source>%1: not a cmb index</source>
        <translation>%1: cmb インデックスではありません</translation>
    </message>
    <message>
        <source>%1: the data file line &apos;%2&apos; %3</source>
        <translation>%1: データファイルの行 &apos;%2&apos; は%3</translation>
    </message>
    <message>
        <source>%1: 1 entry lies outside the data file</source>
        <translation>%1: 1 件のエントリがデータファイルの外を指しています</translation>
    </message>
    <message>
        <source>%1: %2 entries lie outside the data file</source>
        <translation>%1: %2 件のエントリがデータファイルの外を指しています</translation>
    </message>
</context>
<context>
    <name>TwzCMB</name>
    <message>
        <source>the index names no data file</source>
        <translation>データファイルの指定がありません</translation>
    </message>
    <message>
        <source>leads out of the index&apos;s folder</source>
        <translation>インデックスのフォルダの外を指しています</translation>
    </message>
</context>
<context>
    <name>TwzEntryReader</name>
    <message>
        <source>the index names no data file</source>
        <translation>データファイルの指定がありません</translation>
    </message>
    <message>
        <source>the data file ended before the entry did</source>
        <translation>エントリの途中でデータファイルが終わっています</translation>
    </message>
    <message>
        <source>negative offset or size</source>
        <translation>位置かサイズが負の値です</translation>
    </message>
    <message>
        <source>the entry lies beyond the end of the data file</source>
        <translation>エントリがデータファイルの終わりを越えています</translation>
    </message>
    <message>
        <source>no entry %1 in the index</source>
        <translation>インデックスにエントリ %1 はありません</translation>
    </message>
    <message>
        <source>the data file is not open</source>
        <translation>データファイルが開かれていません</translation>
    </message>
</context>
<context>
    <name>TwzEntryTexts</name>
    <message>
        <source>The name points outside the destination or holds characters that cannot be used</source>
        <translation>書き出し先の外を指すか、使えない文字を含む名前です</translation>
    </message>
    <message>
        <source>Cannot create folder %1</source>
        <translation>フォルダ %1 を作成できません</translation>
    </message>
    <message>
        <source>Cannot create the folder</source>
        <translation>フォルダを作成できません</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>ファイル %1 を作成できません</translation>
    </message>
    <message>
        <source>Cannot create the file</source>
        <translation>ファイルを作成できません</translation>
    </message>
    <message>
        <source>%1 is there already</source>
        <translation>%1 は既にあります</translation>
    </message>
    <message>
        <source>Something of that name is there already</source>
        <translation>同じ名前のものが既にあります</translation>
    </message>
    <message>
        <source>Cannot read it from the data file</source>
        <translation>データファイルから読み取れません</translation>
    </message>
    <message>
        <source>Cannot write file %1</source>
        <translation>ファイル %1 に書き込めません</translation>
    </message>
    <message>
        <source>Cannot write it</source>
        <translation>書き込めません</translation>
    </message>
    <message>
        <source>No entry has this name</source>
        <translation>この名前のエントリはありません</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>中止しました</translation>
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
<context>
    <name>TwzExtraction</name>
    <message>
        <source>the name denotes a folder, but the entry holds %1 bytes</source>
        <translation>名前はフォルダを表していますが、エントリには %1 バイトあります</translation>
    </message>
</context>
<context>
    <name>TwzFolderTree</name>
    <message>
        <source>is a symbolic link</source>
        <translation>シンボリックリンクです</translation>
    </message>
    <message>
        <source>the destination folder is not open</source>
        <translation>書き出し先のフォルダが開かれていません</translation>
    </message>
</context>
<context>
    <name>TwzRegularFile</name>
    <message>
        <source>not a regular file: a folder</source>
        <translation>通常のファイルではありません: フォルダです</translation>
    </message>
    <message>
        <source>not a regular file: a FIFO</source>
        <translation>通常のファイルではありません: 名前付きパイプです</translation>
    </message>
    <message>
        <source>not a regular file: a device</source>
        <translation>通常のファイルではありません: デバイスです</translation>
    </message>
    <message>
        <source>not a regular file: a socket</source>
        <translation>通常のファイルではありません: ソケットです</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>the file is locked by a writer</source>
        <translation>書き込み中のためロックされています</translation>
    </message>
</context>
<context>
    <name>TwzSafePath</name>
    <message>
        <source>the name contains a control character</source>
        <translation>名前に制御文字が含まれています</translation>
    </message>
    <message>
        <source>the name is a network (UNC) path</source>
        <translation>名前がネットワーク (UNC) パスです</translation>
    </message>
    <message>
        <source>the name is an absolute path</source>
        <translation>名前が絶対パスです</translation>
    </message>
    <message>
        <source>the name starts with a drive letter</source>
        <translation>名前がドライブ文字で始まっています</translation>
    </message>
    <message>
        <source>the name contains a &quot;..&quot; component</source>
        <translation>名前に &quot;..&quot; が含まれています</translation>
    </message>
    <message>
        <source>the name names no file</source>
        <translation>名前がファイルを表していません</translation>
    </message>
</context>
<context>
    <name>TwzSizeText</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
</context>
</TS>
