<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>cmbtool</name>
    <message>
        <source>Writes the bytes of the entries NAME of INDEX to standard output, one
after another: for a name, the first readable entry of that name; for a
pattern (* and ?), every entry it matches, in index order.</source>
        <translation>INDEX のエントリ NAME のバイト列を順に標準出力へ書き出します。
名前なら、その名前で最初に読めるエントリを、パターン (* と ?) なら、
一致するすべてのエントリをインデックスの順に書き出します。</translation>
    </message>
    <message>
        <source> (did you mean &apos;%1&apos;?)</source>
        <translation> (&apos;%1&apos; のことですか?)</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;%2</source>
        <translation>不明なオプション &apos;%1&apos; です%2</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>オプション &apos;%1&apos; には値が必要です</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>オプション &apos;%1&apos; は値を取りません</translation>
    </message>
    <message>
        <source>Usage: cmbtool COMMAND [OPTIONS] INDEX [NAME...]

Lists, extracts, checks, creates and changes .cmb archives: an index
file (.cmb) and the data file it names.

Commands:
</source>
        <translation>使い方: cmbtool COMMAND [OPTIONS] INDEX [NAME...]

.cmb アーカイブ (インデックスファイル (.cmb) と、それが指すデータファイル)
の一覧表示、展開、検査、作成、変更を行います。

コマンド:
</translation>
    </message>
    <message>
        <source>  help    [COMMAND]
          Shows this help, or the help of COMMAND.

Options:
  -h, --help       Shows this help; `cmbtool COMMAND --help` shows a command&apos;s.
  -v, --version    Shows the version.
  --encoding=E     How the index is decoded: auto (default: UTF-8 when the
                   whole index is valid UTF-8, otherwise CP932), cp932, utf-8.
                   create: how it is written, cp932 (default) or utf-8.
                   update, delete, rename, compact: write it back as read.
  --drop-unreadable  update, delete, rename, compact: a fresh data file
                   leaves out entries that reach past the old one&apos;s end.

Exit status: 0 when everything asked for succeeded, 1 when some entries
failed (or verify found problems, or create or update skipped inputs, or
delete found no entry for a pattern, or standard output could not be
written), 2 for a usage error, an index that cannot be read or an archive
create, update, delete, rename or compact refused (then nothing changed).
</source>
        <translation>  help    [COMMAND]
          このヘルプ、または COMMAND のヘルプを表示します。

オプション:
  -h, --help       このヘルプを表示します。コマンドのヘルプは
                   `cmbtool COMMAND --help` で表示します。
  -v, --version    バージョンを表示します。
  --encoding=E     インデックスの読み方: auto (既定。インデックス全体が正しい
                   UTF-8 なら UTF-8、そうでなければ CP932)、cp932、utf-8。
                   create: 書き出し方。cp932 (既定) または utf-8。
                   update, delete, rename, compact: 読んだときと同じ方式で書き戻します。
  --drop-unreadable  update, delete, rename, compact: 新しいデータファイルに、
                   古いデータファイルの終わりを越えるエントリを含めません。

終了ステータス: 求められたことがすべて成功したときは 0、一部のエントリが
失敗したとき (または verify が問題を見つけたとき、create や update が入力を
飛ばしたとき、delete があるパターンのエントリを見つけられなかったとき、
標準出力に書き込めなかったとき) は 1、使い方の誤り、読めないインデックス、
create, update, delete, rename, compact が拒否されたとき (このときは何も
変更されません) は 2 です。
</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>コマンドが指定されていません</translation>
    </message>
    <message>
        <source>too many arguments</source>
        <translation>引数が多すぎます</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;%2</source>
        <translation>不明なコマンド &apos;%1&apos; です%2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; shows the version and takes no arguments%2</source>
        <translation>&apos;%1&apos; はバージョンを表示するもので、引数を取りません%2</translation>
    </message>
    <message>
        <source> (did you mean &apos;cmbtool %1 %2&apos;?)</source>
        <translation> (&apos;cmbtool %1 %2&apos; のことですか?)</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>このヘルプを表示します。</translation>
    </message>
    <message>
        <source>Usage: cmbtool %1 [options] %2</source>
        <translation>使い方: cmbtool %1 [options] %2</translation>
    </message>
    <message>
        <source>missing %1</source>
        <translation>%1 が指定されていません</translation>
    </message>
    <message>
        <source>Try &apos;cmbtool --help&apos; for more information.</source>
        <translation>詳しくは &apos;cmbtool --help&apos; を実行してください。</translation>
    </message>
    <message>
        <source>Try &apos;cmbtool %1 --help&apos; for more information.</source>
        <translation>詳しくは &apos;cmbtool %1 --help&apos; を実行してください。</translation>
    </message>
    <message>
        <source>standard output: %1</source>
        <translation>標準出力: %1</translation>
    </message>
    <message>
        <source>How the index is decoded: auto (default), cp932 or utf-8.</source>
        <translation>インデックスの読み方: auto (既定)、cp932 または utf-8。</translation>
    </message>
    <message>
        <source>Takes the names or patterns in FILE, one a line (&apos;-&apos;: standard input; may be given more than once).</source>
        <translation>FILE に 1 行に 1 つずつ書かれた名前またはパターンを使います (&apos;-&apos; は標準入力。複数回指定できます)。</translation>
    </message>
    <message>
        <source>With -T: the names are each ended by NUL, not by a line end.</source>
        <translation>-T と共に: 名前は改行ではなく NUL で区切られています。</translation>
    </message>
    <message>
        <source>standard input</source>
        <translation>標準入力</translation>
    </message>
    <message>
        <source>unknown encoding &apos;%1&apos; (auto, cp932 or utf-8)</source>
        <translation>不明なエンコーディング &apos;%1&apos; です (auto、cp932 または utf-8)</translation>
    </message>
    <message>
        <source>not a cmb index</source>
        <translation>cmb インデックスではありません</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>メモリが足りません</translation>
    </message>
    <message>
        <source>Writes the data file of INDEX afresh, without the bytes that no
entry uses any more. update, delete and rename do so with --compact;
--drop-unreadable lets it leave out entries past the data file&apos;s end.</source>
        <translation>INDEX のデータファイルを、もうどのエントリも使わないバイトを除いて
新しく書き直します。update, delete, rename は --compact でこれを行います。
--drop-unreadable を付けると、データファイルの終わりを越えるエントリを除きます。</translation>
    </message>
    <message>
        <source>Writes the index INDEX and its data file from the files below DIR:
the PATHs given, or all of DIR. Entry names are the paths below DIR
with \ between folders, in name order, or in the order of the index
LIKE.</source>
        <translation>DIR の下のファイル (指定した PATH、または DIR のすべて) から、インデックス
INDEX とそのデータファイルを書き出します。エントリ名は DIR からのパスで、
フォルダの区切りは \ です。並びは名前順、またはインデックス LIKE の順です。</translation>
    </message>
    <message>
        <source>Removes the entries of INDEX that match a NAME or PATTERN (* and ?
are wildcards, case is ignored, a folder takes what is in it). Their
bytes stay in the data file until compact.</source>
        <translation>INDEX のエントリのうち NAME または PATTERN に一致するものを削除します
(* と ? はワイルドカード、大文字と小文字は区別せず、フォルダはその中身も
含みます)。そのバイトは compact するまでデータファイルに残ります。</translation>
    </message>
    <message>
        <source>Extracts into DIR (it must exist).</source>
        <translation>DIR に展開します (DIR は既に存在している必要があります)。</translation>
    </message>
    <message>
        <source>Does not replace existing files; each one counts as a failure.</source>
        <translation>既存のファイルを置き換えません。そのようなファイルはそれぞれ失敗として数えます。</translation>
    </message>
    <message>
        <source>Does not replace existing files and says nothing of them.</source>
        <translation>既存のファイルを置き換えず、それについて何も表示しません。</translation>
    </message>
    <message>
        <source>Leaves out the entries that match PATTERN, or lie in a folder that does, at any depth (may be given more than once).</source>
        <translation>PATTERN に一致するエントリと、どの深さでも一致するフォルダの中にあるエントリを除きます (複数回指定できます)。</translation>
    </message>
    <message>
        <source>Drops the first N folders of each name; a name with no more is skipped.</source>
        <translation>各名前の先頭から N 個のフォルダを取り除きます。それ以上フォルダのない名前は飛ばします。</translation>
    </message>
    <message>
        <source>Prints nothing but errors.</source>
        <translation>エラー以外は何も表示しません。</translation>
    </message>
    <message>
        <source>Prints each entry&apos;s name on standard output as it is written (on standard error with -O).</source>
        <translation>書き出した各エントリの名前を標準出力に表示します (-O のときは標準エラー出力)。</translation>
    </message>
    <message>
        <source>Writes the entries&apos; bytes one after another to standard output instead of into files.</source>
        <translation>エントリのバイト列をファイルにではなく、順に標準出力へ書き出します。</translation>
    </message>
    <message>
        <source>Extracts into a new folder named after INDEX (NAME, or NAME (2) ... when it exists), made in DIR when -C is given, else beside INDEX.</source>
        <translation>INDEX にちなんだ名前の新しいフォルダ (NAME、既にあれば NAME (2) ...) に展開します。フォルダは -C があれば DIR に、なければ INDEX と同じ場所に作ります。</translation>
    </message>
    <message>
        <source>%1/%2: every name up to (999) is taken</source>
        <translation>%1/%2: (999) までのすべての名前が使われています</translation>
    </message>
    <message>
        <source>--strip-components needs a number of folders, not &apos;%1&apos;</source>
        <translation>--strip-components にはフォルダの数を指定してください (&apos;%1&apos; ではなく)</translation>
    </message>
    <message>
        <source>--to-stdout and --auto-folder do not go together</source>
        <translation>--to-stdout と --auto-folder は同時に指定できません</translation>
    </message>
    <message>
        <source>Writes the entries of INDEX into DIR (default: the current folder),
creating sub-folders. With NAMEs, only the entries whose name
matches one of them; * and ? are wildcards, case is ignored, \ and
/ both separate folders, and a folder takes what is in it.</source>
        <translation>INDEX のエントリを、サブフォルダを作りながら DIR (既定: 現在のフォルダ) に
書き出します。NAME を指定すると、名前がそのいずれかに一致するエントリだけを
書き出します。* と ? はワイルドカード、大文字と小文字は区別せず、\ と / の
どちらもフォルダの区切りで、フォルダはその中身も含みます。</translation>
    </message>
    <message>
        <source>One line per entry: OFFSET&lt;TAB&gt;SIZE&lt;TAB&gt;NAME.</source>
        <translation>1 エントリを 1 行に: OFFSET&lt;TAB&gt;SIZE&lt;TAB&gt;NAME。</translation>
    </message>
    <message>
        <source>Raw names (UTF-8), each ended by NUL, for xargs -0; with -T, the names read are NUL-ended too.</source>
        <translation>xargs -0 向けに、名前をそのまま (UTF-8) NUL で区切って出力します。-T で読む名前も NUL 区切りになります。</translation>
    </message>
    <message>
        <source>One JSON object: {&quot;version&quot;: 1, &quot;entries&quot;: [{&quot;name&quot;, &quot;offset&quot;, &quot;size&quot;}...]}.</source>
        <translation>1 つの JSON オブジェクト: {&quot;version&quot;: 1, &quot;entries&quot;: [{&quot;name&quot;, &quot;offset&quot;, &quot;size&quot;}...]}。</translation>
    </message>
    <message>
        <source>The long listing for people: OFFSET and SIZE in columns, then NAME.</source>
        <translation>人が読むための詳しい一覧: OFFSET と SIZE を桁をそろえて、続けて NAME。</translation>
    </message>
    <message>
        <source>The folders as an indented tree, each with the number and bytes of the entries under it; sub-folders first, then entries.</source>
        <translation>フォルダを字下げしたツリーで、それぞれの下にあるエントリの数とバイト数と共に表示します。サブフォルダが先、エントリが後です。</translation>
    </message>
    <message>
        <source>--tree goes with none of --long, --verbose, --null and --json</source>
        <translation>--tree は --long, --verbose, --null, --json のどれとも同時に指定できません</translation>
    </message>
    <message>
        <source>--tree lists the whole archive and takes no PATTERN</source>
        <translation>--tree はアーカイブ全体を表示するため、PATTERN を取りません</translation>
    </message>
    <message>
        <source>--long, --verbose, --null and --json do not go together</source>
        <translation>--long, --verbose, --null, --json は同時に指定できません</translation>
    </message>
    <message>
        <source>Lists the entry names of INDEX in index order, one per line (UTF-8),
or those that match a PATTERN (as extract matches). Control
characters in names are shown escaped, as \033 or \t.
--long: OFFSET&lt;TAB&gt;SIZE&lt;TAB&gt;NAME. --verbose: the same in columns.
--null: raw names, each ended by NUL. --json: one object with a
version and the entries (see cmbtool(1)). --tree: the folders,
indented, each with the number and bytes of its entries.</source>
        <translation>INDEX のエントリ名、または PATTERN に (extract と同じく) 一致するものを
インデックスの順に 1 行に 1 つずつ (UTF-8) 表示します。名前の制御文字は
\033 や \t のようにエスケープして表示します。
--long: OFFSET&lt;TAB&gt;SIZE&lt;TAB&gt;NAME。--verbose: 同じ内容を桁をそろえて。
--null: 名前をそのまま NUL 区切りで。--json: バージョンとエントリを持つ
1 つのオブジェクト (cmbtool(1) を参照)。--tree: フォルダを字下げして、
それぞれのエントリの数とバイト数と共に。</translation>
    </message>
    <message>
        <source>Shows the archive INDEX as a read-only folder at MOUNTPOINT (FUSE),
with its sub-folders; folders whose names differ only in case are one.
Runs in the background once mounted (-f: in the foreground, Ctrl+C
unmounts); `fusermount3 -u MOUNTPOINT` unmounts.</source>
        <translation>アーカイブ INDEX を、サブフォルダごと読み取り専用のフォルダとして MOUNTPOINT
に見せます (FUSE)。大文字と小文字だけが違う名前のフォルダは 1 つになります。
マウントした後はバックグラウンドで動きます (-f: フォアグラウンドで動き、
Ctrl+C でアンマウント)。`fusermount3 -u MOUNTPOINT` でアンマウントします。</translation>
    </message>
    <message>
        <source>Gives the entry OLD of INDEX (or every entry in the folder OLD) the
name NEW.</source>
        <translation>INDEX のエントリ OLD (またはフォルダ OLD の中のすべてのエントリ) の名前を
NEW に変えます。</translation>
    </message>
    <message>
        <source>Adds the files under each PATH below DIR, named as create names
them, or replaces the entry a lookup of that name finds. The new
bytes are appended to the data file, then the index is replaced at
once, so the old archive stays whole until the new one is.</source>
        <translation>DIR の下の各 PATH 以下のファイルを create と同じ名前で追加するか、その名前で
見つかるエントリを置き換えます。新しいバイト列はデータファイルの末尾に追加し、
その後インデックスを一度に置き換えるので、新しいアーカイブができあがるまで
古いアーカイブは無傷のままです。</translation>
    </message>
    <message>
        <source>Checks that the data file of INDEX lies in the index&apos;s folder and
exists, and that every entry lies within it and has a safe name.
Problems go to standard error, one per line; a summary to standard
output.</source>
        <translation>INDEX のデータファイルがインデックスと同じフォルダにあって存在すること、
すべてのエントリがその範囲内にあり、安全な名前であることを検査します。
問題は 1 行に 1 つずつ標準エラー出力に、まとめは標準出力に表示します。</translation>
    </message>
    <message>
        <source>missing NAME</source>
        <translation>NAME が指定されていません</translation>
    </message>
    <message>
        <source>Takes the files from DIR (default: the current folder); entry names are their paths below it.</source>
        <translation>DIR (既定: 現在のフォルダ) からファイルを取ります。エントリ名は DIR からのパスです。</translation>
    </message>
    <message>
        <source>Names the data file, beside INDEX (default: INDEX&apos;s base name with .bin).</source>
        <translation>INDEX と同じ場所に作るデータファイルの名前 (既定: INDEX の拡張子を .bin にした名前)。</translation>
    </message>
    <message>
        <source>How the index is written: cp932 (default, as Windows programs read it) or utf-8.</source>
        <translation>インデックスの書き出し方: cp932 (既定。Windows のプログラムが読む形式) または utf-8。</translation>
    </message>
    <message>
        <source>Keeps the order and spelling of the entries of the index LIKE; files it does not name follow in name order.</source>
        <translation>インデックス LIKE のエントリの順序と表記を保ちます。LIKE にないファイルは名前順でその後に続きます。</translation>
    </message>
    <message>
        <source>unknown encoding &apos;%1&apos; (cp932 or utf-8)</source>
        <translation>不明なエンコーディング &apos;%1&apos; です (cp932 または utf-8)</translation>
    </message>
    <message>
        <source> (try --encoding=utf-8)</source>
        <translation> (--encoding=utf-8 を試してください)</translation>
    </message>
    <message>
        <source>%1: named in %2 but no such file; left out</source>
        <translation>%1: %2 にある名前ですが、そのファイルはありません。除外しました</translation>
    </message>
    <message>
        <source>%1: interrupted; nothing written</source>
        <translation>%1: 中断されました。何も書き出していません</translation>
    </message>
    <message>
        <source>%1: not written</source>
        <translation>%1: 書き出していません</translation>
    </message>
    <message>
        <source>%1: no such entry in %2</source>
        <translation>%1: %2 にそのエントリはありません</translation>
    </message>
    <message>
        <source>nothing to delete</source>
        <translation>削除するものがありません</translation>
    </message>
    <message>
        <source>%1: interrupted; the archive is as it was</source>
        <translation>%1: 中断されました。アーカイブは元のままです</translation>
    </message>
    <message>
        <source>Writes a fresh data file without unused bytes instead of appending.</source>
        <translation>末尾に追加する代わりに、使われていないバイトを除いてデータファイルを新しく書き出します。</translation>
    </message>
    <message>
        <source>Leaves out entries that reach past the end of the data file when the data file is written afresh (otherwise they are named and nothing is written).</source>
        <translation>データファイルを新しく書き出すとき、データファイルの終わりを越えるエントリを除きます (指定しなければ、それらを示して何も書き出しません)。</translation>
    </message>
    <message>
        <source>How the index is decoded: auto (default), cp932 or utf-8. It is written back in the same encoding.</source>
        <translation>インデックスの読み方: auto (既定)、cp932 または utf-8。同じエンコーディングで書き戻します。</translation>
    </message>
    <message>
        <source>Prints each change on standard output.</source>
        <translation>変更を 1 つずつ標準出力に表示します。</translation>
    </message>
    <message>
        <source>%1: not changed</source>
        <translation>%1: 変更していません</translation>
    </message>
    <message>
        <source> (this index is CP932; `cmbtool create --encoding=utf-8` makes an archive that holds any name)</source>
        <translation> (このインデックスは CP932 です。`cmbtool create --encoding=utf-8` で作ったアーカイブはどんな名前でも持てます)</translation>
    </message>
    <message>
        <source> (not a name this index can hold)</source>
        <translation> (このインデックスが持てない名前です)</translation>
    </message>
    <message>
        <source>%1: wrote a fresh data file: %2</source>
        <translation>%1: データファイルを新しく書き出しました: %2</translation>
    </message>
    <message>
        <source>%1: could not be read; left out (--drop-unreadable)</source>
        <translation>%1: 読み込めないため除外しました (--drop-unreadable)</translation>
    </message>
    <message>
        <source>--drop-unreadable leaves such entries out</source>
        <translation>--drop-unreadable でそのようなエントリを除けます</translation>
    </message>
    <message>
        <source>the mount options were refused: %1</source>
        <translation>マウントオプションが拒否されました: %1</translation>
    </message>
    <message>
        <source>%1: cannot mount here</source>
        <translation>%1: ここにはマウントできません</translation>
    </message>
    <message>
        <source>cannot go to the background: %1</source>
        <translation>バックグラウンドに移れません: %1</translation>
    </message>
    <message>
        <source>Stays in the foreground; Ctrl+C (SIGINT) or SIGTERM unmounts.</source>
        <translation>フォアグラウンドで動きます。Ctrl+C (SIGINT) または SIGTERM でアンマウントします。</translation>
    </message>
    <message>
        <source>Mount options, separated by commas, passed to FUSE (allow_other, ...); nonempty mounts over a folder that is not empty.</source>
        <translation>FUSE に渡すマウントオプション (コンマ区切り。allow_other など)。nonempty を付けると、空でないフォルダの上にマウントします。</translation>
    </message>
    <message>
        <source>the archive is mounted read-only; -o rw cannot be given</source>
        <translation>アーカイブは読み取り専用でマウントします。-o rw は指定できません</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: フォルダではありません</translation>
    </message>
    <message>
        <source>%1: the folder is not empty (-o nonempty mounts over it)</source>
        <translation>%1: フォルダが空ではありません (-o nonempty を付けるとその上にマウントします)</translation>
    </message>
    <message>
        <source>/dev/fuse: %1: FUSE is not available here (load the kernel module with &apos;modprobe fuse&apos;; in a container, pass the device in)</source>
        <translation>/dev/fuse: %1: ここでは FUSE を使えません (&apos;modprobe fuse&apos; でカーネルモジュールを読み込んでください。コンテナの中では、デバイスを渡してください)</translation>
    </message>
    <message>
        <source>fusermount3 is not installed; it comes with the package fuse3 (apt install fuse3)</source>
        <translation>fusermount3 がインストールされていません。パッケージ fuse3 に含まれています (apt install fuse3)</translation>
    </message>
    <message>
        <source>%1: left out: %2</source>
        <translation>%1: 除外しました: %2</translation>
    </message>
    <message>
        <source>%1: out of memory</source>
        <translation>%1: メモリが足りません</translation>
    </message>
    <message>
        <source>the data file cannot be read</source>
        <translation>データファイルを読み込めません</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>名前が長すぎます</translation>
    </message>
    <message>
        <source>a folder of the same name (case ignored) is there</source>
        <translation>同じ名前 (大文字と小文字を区別せず) のフォルダがあります</translation>
    </message>
    <message>
        <source>an earlier entry has the same name (case ignored): %1</source>
        <translation>前のエントリに同じ名前 (大文字と小文字を区別せず) があります: %1</translation>
    </message>
    <message>
        <source>%1/%2 entries, %3 of %4, %5/s</source>
        <translation>%1/%2 エントリ、%3 / %4、%5/秒</translation>
    </message>
    <message>
        <source>%1 has an entry of that name already</source>
        <translation>%1 には既にその名前のエントリがあります</translation>
    </message>
    <message>
        <source>%1: unsafe name: %2</source>
        <translation>%1: 安全でない名前です: %2</translation>
    </message>
    <message>
        <source>%1: negative offset or size (offset %2, size %3)</source>
        <translation>%1: オフセットまたはサイズが負です (オフセット %2、サイズ %3)</translation>
    </message>
    <message>
        <source>%1: lies beyond the end of the data file (offset %2, size %3, data file %4 bytes)</source>
        <translation>%1: データファイルの終わりを越えています (オフセット %2、サイズ %3、データファイル %4 バイト)</translation>
    </message>
    <message>
        <source>%1: %2 entries, %3
</source>
        <translation>%1: %2 エントリ、%3
</translation>
    </message>
    <message>
        <source>no problems</source>
        <translation>問題はありません</translation>
    </message>
    <message>
        <source>1 problem</source>
        <translation>問題が 1 件あります</translation>
    </message>
    <message>
        <source>%1 problems</source>
        <translation>問題が %1 件あります</translation>
    </message>
    <message>
        <source>%1: written without the file skipped above</source>
        <translation>%1: 上で飛ばしたファイルを除いて書き出しました</translation>
    </message>
    <message>
        <source>%1: written without the %2 files skipped above</source>
        <translation>%1: 上で飛ばした %2 個のファイルを除いて書き出しました</translation>
    </message>
    <message>
        <source>mounted %1 entry; %2 left out</source>
        <translation>%1 件のエントリをマウントしました。除外は %2 件です</translation>
    </message>
    <message>
        <source>mounted %1 entries; %2 left out</source>
        <translation>%1 件のエントリをマウントしました。除外は %2 件です</translation>
    </message>
</context>
</TS>
