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
    <name>TwzDataFileSwap</name>
    <message>
        <source>names the data file %1, which is missing</source>
        <translation>データファイル %1 を指していますが、そのファイルがありません</translation>
    </message>
</context>
<context>
    <name>TwzEditJob</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>is a symbolic link; not followed</source>
        <translation>シンボリックリンクです。リンク先はたどりません</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>is larger than 2 GiB - 1 bytes, the most an entry can hold</source>
        <translation>エントリに収まる最大の 2 GiB - 1 バイトを超えています</translation>
    </message>
    <message>
        <source>the name cannot be written in %1</source>
        <translation>名前を %1 で書き表せません</translation>
    </message>
    <message>
        <source>the data file&apos;s line would not read back as written</source>
        <translation>データファイルの行が書いたとおりに読み戻せません</translation>
    </message>
    <message>
        <source>readers that guess the encoding would read the name back as &quot;%1&quot;</source>
        <translation>文字コードを推測して読むプログラムでは、名前が &quot;%1&quot; と読まれてしまいます</translation>
    </message>
    <message>
        <source>%1 entries reach past the end of the data file, and appended bytes would become theirs</source>
        <translation>%1 件のエントリがデータファイルの終わりを越えているため、追加したバイトがそれらのエントリのものになってしまいます</translation>
    </message>
    <message>
        <source>the data file would hold %1, more than 2 GiB - 1 bytes, the most the index&apos;s signed 32-bit offsets can reach, even without its unused bytes</source>
        <translation>未使用のバイトを除いてもデータファイルは %1 になり、インデックスの符号付き 32 ビットの位置で指せる最大の 2 GiB - 1 バイトを超えます</translation>
    </message>
    <message>
        <source>appending would take offsets past 2 GiB - 1 bytes; without its unused bytes the data file holds them</source>
        <translation>追加すると位置が 2 GiB - 1 バイトを超えるため、未使用のバイトを除いたデータファイルに収めます</translation>
    </message>
    <message>
        <source>cannot be read (offset %1, size %2, the data file has %3), so a fresh data file cannot hold it</source>
        <translation>読み取れないため (位置 %1、サイズ %2、データファイルは %3)、新しいデータファイルに収められません</translation>
    </message>
    <message>
        <source>the data file would hold %1, more than 2 GiB - 1 bytes, the most the index&apos;s signed 32-bit offsets can reach</source>
        <translation>データファイルは %1 になり、インデックスの符号付き 32 ビットの位置で指せる最大の 2 GiB - 1 バイトを超えます</translation>
    </message>
    <message>
        <source>the index names no data file; save it as a new archive instead</source>
        <translation>インデックスにデータファイルの指定がありません。新しいアーカイブとして保存してください</translation>
    </message>
    <message>
        <source>its data file is not a file beside it; save it as a new archive instead</source>
        <translation>データファイルがインデックスと同じフォルダにありません。新しいアーカイブとして保存してください</translation>
    </message>
    <message>
        <source>the archive has no index file yet; save it as a new archive</source>
        <translation>アーカイブにはまだインデックスファイルがありません。新しいアーカイブとして保存してください</translation>
    </message>
    <message>
        <source>has changed on disk since it was opened; save it as a new archive instead</source>
        <translation>開いた後にディスク上で変更されています。新しいアーカイブとして保存してください</translation>
    </message>
    <message>
        <source>has changed on disk since the archive was opened; save it as a new archive instead</source>
        <translation>アーカイブを開いた後にディスク上で変更されています。新しいアーカイブとして保存してください</translation>
    </message>
    <message>
        <source>is not a regular file now</source>
        <translation>今は通常のファイルではありません</translation>
    </message>
    <message>
        <source>has grown, and the data file would pass 2 GiB - 1 bytes, the most it can hold</source>
        <translation>大きくなったため、データファイルが収められる最大の 2 GiB - 1 バイトを超えてしまいます</translation>
    </message>
    <message>
        <source>changed while it was read</source>
        <translation>読み取り中に変更されました</translation>
    </message>
    <message>
        <source>would hold more than 2 GiB - 1 bytes, the most the index&apos;s signed 32-bit offsets can reach</source>
        <translation>インデックスの符号付き 32 ビットの位置で指せる最大の 2 GiB - 1 バイトを超えてしまいます</translation>
    </message>
    <message>
        <source>the index needs a file name</source>
        <translation>インデックスにはファイル名が必要です</translation>
    </message>
    <message>
        <source>the index and its data file would be the same file</source>
        <translation>インデックスとデータファイルが同じファイルになってしまいます</translation>
    </message>
</context>
<context>
    <name>TwzEntryNameRules</name>
    <message>
        <source>an entry needs a name</source>
        <translation>エントリには名前が必要です</translation>
    </message>
    <message>
        <source>the name contains a control character</source>
        <translation>名前に制御文字が含まれています</translation>
    </message>
    <message>
        <source>the name begins or ends with a space, which readers of the index drop</source>
        <translation>名前の先頭か末尾に空白があります。インデックスを読むプログラムはこれを取り除いてしまいます</translation>
    </message>
    <message>
        <source>the name is the index&apos;s header name, which readers do not take for an entry</source>
        <translation>名前がインデックスの見出しの名前と同じです。読むプログラムはこれをエントリとして扱いません</translation>
    </message>
    <message>
        <source>the data file needs a name</source>
        <translation>データファイルには名前が必要です</translation>
    </message>
    <message>
        <source>the data file must be a bare file name beside the index</source>
        <translation>データファイルはインデックスと同じフォルダのファイル名だけで指定してください</translation>
    </message>
    <message>
        <source>a name in square brackets would be read as a section</source>
        <translation>角かっこで囲まれた名前はセクションとして読まれてしまいます</translation>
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
    <name>TwzInputWalker</name>
    <message>
        <source>is a symbolic link; not followed, skipped</source>
        <translation>シンボリックリンクです。たどらずに飛ばしました</translation>
    </message>
    <message>
        <source>is not a regular file; skipped</source>
        <translation>通常のファイルではありません。飛ばしました</translation>
    </message>
    <message>
        <source>was replaced while it was read; the rest of it is skipped</source>
        <translation>読み取り中に置き換えられました。残りは飛ばします</translation>
    </message>
    <message>
        <source>is not below the folder the files are taken from</source>
        <translation>ファイルを取り込むフォルダの下にありません</translation>
    </message>
    <message>
        <source>a symbolic link on the way is not followed</source>
        <translation>途中のシンボリックリンクはたどりません</translation>
    </message>
    <message>
        <source>is one of the files being packed</source>
        <translation>まとめる対象のファイルに含まれています</translation>
    </message>
    <message>
        <source>lies inside the folder being packed (%1)</source>
        <translation>まとめる対象のフォルダ (%1) の中にあります</translation>
    </message>
</context>
<context>
    <name>TwzPackJob</name>
    <message>
        <source>%1; skipped</source>
        <translation>%1。飛ばしました</translation>
    </message>
    <message>
        <source>the file name is not valid UTF-8, so no entry name can be made of it</source>
        <translation>ファイル名が正しい UTF-8 ではないため、エントリ名にできません</translation>
    </message>
    <message>
        <source>a file or folder name contains &quot;\&quot;, which separates folders in entry names</source>
        <translation>ファイル名かフォルダ名に &quot;\&quot; が含まれています。エントリ名ではこれがフォルダの区切りになります</translation>
    </message>
    <message>
        <source>the name has a character (%1) that %2 cannot represent</source>
        <translation>名前に %2 で表せない文字 (%1) があります</translation>
    </message>
    <message>
        <source>the name cannot be written in %1</source>
        <translation>名前を %1 で書き表せません</translation>
    </message>
    <message>
        <source>the index needs a file name</source>
        <translation>インデックスにはファイル名が必要です</translation>
    </message>
    <message>
        <source>the index and its data file would be the same file</source>
        <translation>インデックスとデータファイルが同じファイルになってしまいます</translation>
    </message>
    <message>
        <source>is larger than 2 GiB - 1 bytes, the most an entry can hold</source>
        <translation>エントリに収まる最大の 2 GiB - 1 バイトを超えています</translation>
    </message>
    <message>
        <source>would end past 2 GiB - 1 bytes, the most a data file can hold (the index has signed 32-bit offsets)</source>
        <translation>データファイルが収められる最大の 2 GiB - 1 バイトを超えてしまいます (インデックスの位置は符号付き 32 ビットです)</translation>
    </message>
    <message>
        <source>the data file&apos;s name would be read back as &quot;%1&quot;</source>
        <translation>データファイルの名前が &quot;%1&quot; と読まれてしまいます</translation>
    </message>
    <message>
        <source>readers that guess the encoding would take this CP932 index for UTF-8 and the data file&apos;s name would be read back as &quot;%1&quot;</source>
        <translation>文字コードを推測して読むプログラムはこの CP932 のインデックスを UTF-8 とみなし、データファイルの名前が &quot;%1&quot; と読まれてしまいます</translation>
    </message>
    <message>
        <source>the name would be read back as &quot;%1&quot;</source>
        <translation>名前が &quot;%1&quot; と読まれてしまいます</translation>
    </message>
    <message>
        <source>readers that guess the encoding would take this CP932 index for UTF-8 and the name would be read back as &quot;%1&quot;</source>
        <translation>文字コードを推測して読むプログラムはこの CP932 のインデックスを UTF-8 とみなし、名前が &quot;%1&quot; と読まれてしまいます</translation>
    </message>
    <message>
        <source>is a symbolic link now; not followed, skipped</source>
        <translation>今はシンボリックリンクです。たどらずに飛ばしました</translation>
    </message>
    <message>
        <source>is not a regular file now; skipped</source>
        <translation>今は通常のファイルではありません。飛ばしました</translation>
    </message>
    <message>
        <source>has grown, and the data file would pass 2 GiB - 1 bytes, the most it can hold</source>
        <translation>大きくなったため、データファイルが収められる最大の 2 GiB - 1 バイトを超えてしまいます</translation>
    </message>
    <message>
        <source>file changed as we read it; its first %1 bytes were packed, the size it had when opened</source>
        <translation>読み取り中にファイルが変更されました。開いたときの大きさである先頭の %1 バイトをまとめました</translation>
    </message>
    <message>
        <source>changed while it was read; skipped</source>
        <translation>読み取り中に変更されました。飛ばしました</translation>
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
<context>
    <name>TwzWriterLock</name>
    <message>
        <source>another cmbtool is writing %1</source>
        <translation>別の cmbtool が %1 を書き込み中です</translation>
    </message>
</context>
</TS>
