<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TEditController</name>
    <message>
        <source>... and %1 more</source>
        <translation>... ほか %1 件</translation>
    </message>
    <message>
        <source>%1 has changed on disk since it was opened. Open it again to change it.</source>
        <translation>%1 は開いた後にディスク上で変更されました。変更するにはもう一度開いてください。</translation>
    </message>
    <message>
        <source>%1 cannot be changed</source>
        <translation>%1 は変更できません</translation>
    </message>
    <message>
        <source>Save the changes to %1?</source>
        <translation>%1 への変更を保存しますか?</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>ファイルを追加</translation>
    </message>
    <message>
        <source>Choose the folder to add with its sub-folders</source>
        <translation>追加するフォルダーを指定してください (サブフォルダーも追加します)</translation>
    </message>
    <message>
        <source>Not added:</source>
        <translation>追加できませんでした:</translation>
    </message>
    <message>
        <source>Replace &quot;%1&quot; with</source>
        <translation>&quot;%1&quot; を置き換えるファイル</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not replaced:</source>
        <translation>&quot;%1&quot; は置き換えられませんでした:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not renamed to &quot;%2&quot;:</source>
        <translation>&quot;%1&quot; の名前を &quot;%2&quot; に変更できませんでした:</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; was not renamed; nothing under it was. &quot;%2&quot; cannot become &quot;%3&quot;:</source>
        <translation>フォルダ &quot;%1&quot; の名前は変更しませんでした (中のエントリもすべてそのままです)。&quot;%2&quot; を &quot;%3&quot; にできません:</translation>
    </message>
    <message>
        <source>Saving was stopped. %1 is as it was; the changes are kept.</source>
        <translation>保存を中止しました。%1 は元のままで、変更は保持されています。</translation>
    </message>
    <message numerus="yes">
        <source>These %n entries cannot be read from the data file, so the saved archive cannot hold them. Save without them?</source>
        <translation>
            <numerusform>次の %n 件のエントリはデータファイルから読み取れないため、保存するアーカイブに入れられません。これらを除いて保存しますか?</numerusform>
        </translation>
    </message>
    <message>
        <source>Save Without Them</source>
        <translation>それらを除いて保存</translation>
    </message>
    <message>
        <source>%1 was not saved:</source>
        <translation>%1 は保存されませんでした:</translation>
    </message>
    <message>
        <source>%1 could not be saved; it is as it was:</source>
        <translation>%1 を保存できませんでした。元のままです:</translation>
    </message>
    <message>
        <source>%1 or its data file has changed on disk since it was opened; saving the changes into it could mix the two. Save them as a new archive?</source>
        <translation>%1 またはそのデータファイルは開いた後にディスク上で変更されたため、変更を上書き保存すると両者が混ざるおそれがあります。新しいアーカイブとして保存しますか?</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>名前を付けて保存...</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>名前を付けて保存</translation>
    </message>
    <message>
        <source>cmb (*.cmb);;All Files (*)</source>
        <translation>cmb (*.cmb);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>%1 would take the place of the data file of %2, the archive being changed. Choose another name.</source>
        <translation>%1 は変更中のアーカイブ %2 のデータファイルと置き換わってしまいます。別の名前を指定してください。</translation>
    </message>
    <message>
        <source>%1 exists already. Replace it with the new data file?</source>
        <translation>%1 は既にあります。新しいデータファイルで置き換えますか?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換える</translation>
    </message>
    <message>
        <source>Added and replaced entries can be written out once the archive has been saved:</source>
        <translation>追加・置き換えたエントリは、アーカイブを保存した後に書き出せます:</translation>
    </message>
    <message>
        <source>Adding was stopped. Nothing was added.</source>
        <translation>追加を中止しました。何も追加していません。</translation>
    </message>
    <message>
        <source>Reading the archive...</source>
        <translation>アーカイブを読み込んでいます...</translation>
    </message>
</context>
<context>
    <name>TEntryBrowser</name>
    <message>
        <source>Part of a name (* and ? work too)</source>
        <translation>名前の一部 (* と ? も使えます)</translation>
    </message>
    <message>
        <source>Not enough memory to show the folders</source>
        <translation>フォルダ表示に使うメモリが足りません</translation>
    </message>
    <message>
        <source>Shown: %2 of %1</source>
        <translation>%1 件中 %2 件を表示</translation>
    </message>
    <message>
        <source>Entries: %1</source>
        <translation>%1 件</translation>
    </message>
    <message>
        <source>Shown: %2 of %1, selected: %3 (%4)</source>
        <translation>%1 件中 %2 件を表示、%3 件を選択 (%4)</translation>
    </message>
    <message>
        <source>Selected: %2 of %1 (%3)</source>
        <translation>%1 件中 %2 件を選択 (%3)</translation>
    </message>
</context>
<context>
    <name>TEntryListModel</name>
    <message>
        <source>Name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>オフセット</translation>
    </message>
</context>
<context>
    <name>TEntryTreeModel</name>
    <message>
        <source>a name cannot be empty</source>
        <translation>名前が空です</translation>
    </message>
    <message>
        <source>&quot;.&quot; and &quot;..&quot; are not names</source>
        <translation>&quot;.&quot; と &quot;..&quot; は名前にできません</translation>
    </message>
    <message>
        <source>a name in the folder view cannot hold \ or /</source>
        <translation>フォルダ表示の名前には \ と / を使えません</translation>
    </message>
</context>
<context>
    <name>TMessageBar</name>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>TPreviewDecoder</name>
    <message>
        <source>The picture is larger than 64 MiB and is not shown</source>
        <translation>画像が 64 MiB を超えるため表示しません</translation>
    </message>
    <message>
        <source>Cannot read it as a picture: %1</source>
        <translation>画像として読めません: %1</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>%1 × %2 pixels is too large</source>
        <translation>%1 × %2 ピクセルは大きすぎます</translation>
    </message>
</context>
<context>
    <name>TPreviewPane</name>
    <message>
        <source>First %1 shown (of %2)</source>
        <translation>先頭 %1 を表示 (全体 %2)</translation>
    </message>
    <message>
        <source>%1  %2 × %3 pixels</source>
        <translation>%1  %2 × %3 ピクセル</translation>
    </message>
    <message>
        <source>Hex dump</source>
        <translation>16 進ダンプ</translation>
    </message>
    <message>
        <source>No archive is open</source>
        <translation>アーカイブが開かれていません</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>読み込み中…</translation>
    </message>
    <message>
        <source>This entry cannot be read.
%1</source>
        <translation>このエントリは読み込めません。
%1</translation>
    </message>
    <message>
        <source>Not available on this system</source>
        <translation>この環境では使えません</translation>
    </message>
</context>
<context>
    <name>TQtDesktopSeam</name>
    <message>
        <source>Do Not Show Further Errors</source>
        <translation>以降のエラーを表示しない</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation>保存しない</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>TQtProgressReporter</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Entries: %1 / %2, %3</source>
        <translation>%1 / %2 件, %3</translation>
    </message>
    <message>
        <source>Files found: %1</source>
        <translation>見つかったファイル: %1 件</translation>
    </message>
    <message>
        <source>Entries: %1 / %2</source>
        <translation>%1 / %2 件</translation>
    </message>
</context>
<context>
    <name>TRecentFilesMenu</name>
    <message>
        <source>&amp;Recent Files</source>
        <translation>最近使ったファイル(&amp;R)</translation>
    </message>
</context>
<context>
    <name>TShellOpener</name>
    <message>
        <source>%1 was used wrongly</source>
        <translation>%1 の使い方が誤っています</translation>
    </message>
    <message>
        <source>the file is missing</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>no application opens this kind of file</source>
        <translation>この種類のファイルを開くアプリケーションがありません</translation>
    </message>
    <message>
        <source>the application could not be started</source>
        <translation>アプリケーションを起動できませんでした</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 が失敗しました</translation>
    </message>
    <message>
        <source>%1 (exit code %3 of %2)</source>
        <translation>%1 (%2 の終了コード %3)</translation>
    </message>
    <message>
        <source>%1 crashed</source>
        <translation>%1 が異常終了しました</translation>
    </message>
    <message>
        <source>Cannot run %1 (%2)</source>
        <translation>%1 を実行できません (%2)</translation>
    </message>
</context>
<context>
    <name>TViewerProgram</name>
    <message>
        <source>Viewer and extractor for .cmb archives.</source>
        <translation>cmb アーカイブのビューアと展開ツール。</translation>
    </message>
    <message>
        <source>The .cmb index file to open at start.</source>
        <translation>起動時に開く .cmb インデックスファイル。</translation>
    </message>
    <message>
        <source>only one index file can be opened</source>
        <translation>開けるインデックスファイルは 1 つだけです</translation>
    </message>
    <message>
        <source>not a local file: %1</source>
        <translation>ローカルファイルではありません: %1</translation>
    </message>
    <message>
        <source>no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>ウィンドウを開くディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)</translation>
    </message>
</context>
<context>
    <name>TViewerSettings</name>
    <message>
        <source>the link leads nowhere</source>
        <translation>リンク先がありません</translation>
    </message>
    <message>
        <source>Cannot use the settings file %1 (%2). The defaults are used, and settings are not saved</source>
        <translation>設定ファイル %1 を使えません (%2)。既定の設定を使い、設定は保存しません</translation>
    </message>
</context>
<context>
    <name>TWriteOutTexts</name>
    <message>
        <source>Cannot write into folder %1 (%2)</source>
        <translation>フォルダ %1 に書き出せません (%2)</translation>
    </message>
    <message>
        <source>The name stands for a folder</source>
        <translation>フォルダを表す名前です</translation>
    </message>
    <message>
        <source>Write-out stopped (%1)</source>
        <translation>書き出しを中止しました (%1)</translation>
    </message>
    <message>
        <source>Entries written to %2: %1</source>
        <translation>%1 件を %2 に書き出しました</translation>
    </message>
    <message>
        <source>Entries not written to %2: %1</source>
        <translation>%1 件を %2 に書き出せませんでした</translation>
    </message>
    <message>
        <source>%1 (not written: %2)</source>
        <translation>%1 (%2 件は書き出せませんでした)</translation>
    </message>
    <message>
        <source>Entries not written: %1</source>
        <translation>%1 件は正常に書き出せませんでした</translation>
    </message>
    <message>
        <source>Could not open &quot;%1&quot; with its application</source>
        <translation>「%1」をアプリケーションで開けませんでした</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written</source>
        <translation>「%1」は正常に書き出せませんでした</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be created</source>
        <translation>「%1」ディレクトリが作成できませんでした</translation>
    </message>
    <message>
        <source>%1. Besides the %2 shown before, they are these</source>
        <translation>%1。先に表示した %2 件のほかは次のとおりです</translation>
    </message>
    <message>
        <source>Write-out stopped (%1, not written: %2)</source>
        <translation>書き出しを中止しました (%1、%2 件は書き出せませんでした)</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>An unexpected error occurred</source>
        <translation>予期しないエラーが発生しました</translation>
    </message>
    <message>
        <source>Open cmb File</source>
        <translation>cmbファイルを開く</translation>
    </message>
    <message>
        <source>Choose the folder to write the files into</source>
        <translation>ファイルの書き出し先を指定してください</translation>
    </message>
    <message>
        <source>cmb (*.cmb);;All Files (*)</source>
        <translation>cmb (*.cmb);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
</context>
<context>
    <name>frmAbout</name>
    <message>
        <source>About cmbViewer</source>
        <translation>バージョン情報</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Encoding</source>
        <translation>文字コード(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>言語(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Open Index...</source>
        <translation>cmbを開く(&amp;O)</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>Select A&amp;ll</source>
        <translation>すべて選択(&amp;L)</translation>
    </message>
    <message>
        <source>Open with &amp;Application</source>
        <translation>アプリケーションで開く(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Write Out Files...</source>
        <translation>ファイルを書き出す(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>詳細表示(&amp;D)</translation>
    </message>
    <message>
        <source>Folder &amp;Tree</source>
        <translation>フォルダ表示(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Filter</source>
        <translation>フィルタ(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Index Order</source>
        <translation>インデックス順(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>プレビュー(&amp;P)</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>&amp;About cmbViewer</source>
        <translation>バージョン情報(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>新規作成(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Sa&amp;ve As...</source>
        <translation>名前を付けて保存(&amp;V)...</translation>
    </message>
    <message>
        <source>Save Optimi&amp;zed</source>
        <translation>最適化して保存(&amp;Z)</translation>
    </message>
    <message>
        <source>&amp;Add Files...</source>
        <translation>ファイルを追加(&amp;A)...</translation>
    </message>
    <message>
        <source>Add &amp;Folder...</source>
        <translation>フォルダーを追加(&amp;F)...</translation>
    </message>
    <message>
        <source>&amp;Replace...</source>
        <translation>置き換え(&amp;R)...</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <source>Rena&amp;me</source>
        <translation>名前の変更(&amp;M)</translation>
    </message>
</context>
<context>
    <name>frmPreviewPane</name>
    <message>
        <source>Encoding:</source>
        <translation>文字コード:</translation>
    </message>
</context>
</TS>
