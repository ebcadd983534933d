// Looking inside an archive from the window: the preview pane beside the
// list, entries dragged out as files, and the encoding the index is read in.
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfrmmain.h"
#include "tpreviewpane.h"
#include "tviewerfixture.h"
#include "tviewersettings.h"
#include "twindowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
// Registers TFixtureEntry with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// carry the QList<TFixtureEntry> column of DragCarriesTheWrittenFiles through QVariant.
Q_DECLARE_METATYPE(TFixtureEntry)

namespace {

// Entries whose contents are their names, so that what the pane shows says
// which entry it read.
const QStringList Names = {u"b.txt"_s, u"d.txt"_s, u"a.txt"_s, u"c.md"_s};

// Keeps the given order, so entry i of the opened index is Entries[i]; PreviewFollowsTheCurrentRow
// relies on this when it compares CurrentEntry with Names.indexOf.
QList<QPair<QString, QByteArray>> NamedContents(const QStringList &Entries)
{
    QList<QPair<QString, QByteArray>> result;
    for (const QString &name : Entries)
        result.append({name, name.toUtf8()});
    return result;
}

// An index as Japanese Windows writes it: CP932 names, CR LF. "表" carries a
// 0x5C trail byte.
QByteArray Cp932Index(const QStringList &Entries)
{
    // Names are encoded as Shift_JIS rather than UTF-8, so reading the same bytes as UTF-8 gives
    // other captions, which the encoding tests depend on.
    QStringEncoder encoder("Shift_JIS");
    // The leading [BinaryCombineData] section holds the single line data.bin and, like every
    // section, ends with a blank line.
    QByteArray text = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    // Each entry gets a section of its bracketed name, offset i and size 1, each line ending CR
    // LF; entry 2 named a.txt becomes "[a.txt]\r\n2\r\n1\r\n\r\n".
    for (qsizetype i = 0; i < Entries.size(); ++i)
        text += '[' + QByteArray(encoder.encode(Entries[i])) + "]\r\n" + QByteArray::number(i) +
                "\r\n1\r\n\r\n";
    return text;
}

} // namespace

// Each test gets a fresh window from TWindowFixture in init, torn down in cleanup; FWindow, FSeam
// and FDir come from that fixture and are shared by the helpers below.
class TestLookInside : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    TPreviewPane *Pane() const { return FWindow->PreviewPane(); }
    // Captions in the order the rows list them, so a position in this list is a row number after
    // any sorting and filtering.
    QStringList Shown() const { return ShownNames(*FWindow->EntryModel()); }
    // Clears the selection, then selects each row whose caption is in Wanted; a name that no row
    // shows is skipped without failing, and rows sharing a wanted caption are all selected.
    void SelectNames(const QStringList &Wanted)
    {
        List()->clearSelection();
        const TEntryListModel &model = *FWindow->EntryModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (Wanted.contains(model.Caption(row)))
                List()->selectionModel()->select(model.index(row), QItemSelectionModel::Select |
                                                                       QItemSelectionModel::Rows);
        }
    }
    // NoUpdate moves the current row without touching the selection, so a selection made by
    // SelectNames survives; the pane follows this current index.
    void MakeCurrent(const QString &Name)
    {
        // A name that is filtered out or absent from the index gives -1 and fails here.
        const int row = int(Shown().indexOf(Name));
        QVERIFY(row >= 0);
        List()->selectionModel()->setCurrentIndex(FWindow->EntryModel()->index(row),
                                                  QItemSelectionModel::NoUpdate);
    }
    // What the pane shows as text once it has settled, or "" for nothing.
    QString PaneText() const { return Pane()->Content().Text; }

private slots:
    // Every test starts from a new window; a failed setup fails the test before its body runs.
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    // --- the preview pane ---

    void PreviewTogglesWithTheActionAndF3_data()
    {
        QTest::addColumn<bool>("ByKey");
        QTest::newRow("menu item") << false;
        QTest::newRow("F3") << true;
    }
    // Toggles twice, by the menu action or by F3, and checks after each toggle that the action's
    // check, the pane's visibility and the stored setting agree.
    void PreviewTogglesWithTheActionAndF3()
    {
        QFETCH(bool, ByKey);
        ShowWindow();
        // Focus starts on the list so the last check can tell that hiding the pane leaves it
        // there.
        List()->setFocus();
        QAction *preview = Action("actView_Preview");
        const auto toggle = [&] {
            if (ByKey)
                QTest::keyClick(List(), Qt::Key_F3);
            else
                preview->trigger();
        };
        // The pane starts hidden in a fresh window.
        QVERIFY(!Pane()->isVisible());
        toggle();
        QVERIFY(preview->isChecked());
        QVERIFY(Pane()->isVisible());
        // A fresh TViewerSettings already reads the new value, so the toggle stores it at once
        // rather than waiting for the window to close.
        QVERIFY(TViewerSettings().Preview());
        // Right of the list, with room of its own.
        QVERIFY(Pane()->geometry().left() > List()->geometry().right());
        QVERIFY(Pane()->width() > 50);
        toggle();
        QVERIFY(!preview->isChecked());
        QVERIFY(!Pane()->isVisible());
        QVERIFY(!TViewerSettings().Preview());
        QVERIFY(List()->hasFocus());
    }

    // Rows stop being entries once sorted or filtered: the pane shows the
    // entry the current row lists.
    void PreviewFollowsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("Order"); // "", "name", "name desc"
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QString>("Current");
        // With entries 0 b.txt, 1 d.txt, 2 a.txt, 3 c.md: in index order d.txt is row 1 and entry
        // 1, with a.txt next; by name the rows read a.txt, b.txt, c.md, d.txt, so b.txt is row 1
        // but entry 0.
        QTest::newRow("index order") << ""
                                     << ""
                                     << "d.txt";
        QTest::newRow("by name") << "name"
                                 << ""
                                 << "b.txt";
        QTest::newRow("by name, descending") << "name desc"
                                             << ""
                                             << "a.txt";
        // Filter "d" keeps d.txt and c.md, whose "md" contains a d; descending by name they read
        // d.txt, c.md, so c.md is the last row.
        QTest::newRow("filtered") << ""
                                  << "d"
                                  << "d.txt";
        QTest::newRow("filtered and sorted") << "name desc"
                                             << "d"
                                             << "c.md";
    }
    void PreviewFollowsTheCurrentRow()
    {
        QFETCH(QString, Order);
        QFETCH(QString, Filter);
        QFETCH(QString, Current);
        // An empty result from Open fails the test before anything else runs.
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        // Preview goes on before the row is made current, since a hidden pane reads nothing.
        Action("actView_Preview")->trigger();
        // Any Order other than "name desc" sorts ascending by name; an empty Order leaves index
        // order.
        if (!Order.isEmpty())
            FWindow->EntryModel()->sort(TEntryListModel::NameColumn, Order == u"name desc"_s
                                                                         ? Qt::DescendingOrder
                                                                         : Qt::AscendingOrder);
        if (!Filter.isEmpty())
            FWindow->EntryModel()->SetFilter(Filter);
        MakeCurrent(Current);
        // CurrentEntry is the entry number and is set as soon as the row becomes current, while
        // the text may arrive later, hence QTRY_COMPARE, which polls until it matches or times
        // out.
        QCOMPARE(Pane()->CurrentEntry(), Names.indexOf(Current));
        QTRY_COMPARE(PaneText(), Current);
        // The next row down, as the Down key moves.
        const int next = int(Shown().indexOf(Current)) + 1;
        // The descending and filtered-and-sorted rows start on the last row, so they skip this
        // step.
        if (next < Shown().size()) {
            MakeCurrent(Shown().at(next));
            QTRY_COMPARE(PaneText(), Shown().at(next));
        }
    }

    void FilterHidingTheCurrentEntryClearsThePane()
    {
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        Action("actView_Preview")->trigger();
        MakeCurrent(u"c.md"_s);
        QTRY_COMPARE(PaneText(), u"c.md"_s);
        // The filter text is typed into the edFilter box after the action, so the window's own
        // text-change path applies it; the pane is checked at once, with no wait.
        Action("actView_Filter")->trigger();
        FWindow->findChild<QLineEdit *>(u"edFilter"_s)->setText(u".txt"_s);
        // c.md has no ".txt", so it is hidden; -1 means no entry and None means nothing shown.
        QCOMPARE(Pane()->CurrentEntry(), -1);
        QCOMPARE(Pane()->Content().Kind, TPreviewContent::TKind::None);
    }

    void HiddenPaneReadsNothing()
    {
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        MakeCurrent(u"a.txt"_s);
        // With the pane hidden, moving the current row reads no entry.
        QCOMPARE(Pane()->CurrentEntry(), -1);
        // Shown later, it catches up with the current row.
        Action("actView_Preview")->trigger();
        QTRY_COMPARE(PaneText(), u"a.txt"_s);
        // Hiding again drops the entry at once, and later row moves are not read either.
        Action("actView_Preview")->trigger();
        QCOMPARE(Pane()->CurrentEntry(), -1);
        MakeCurrent(u"b.txt"_s);
        QCOMPARE(Pane()->CurrentEntry(), -1);
    }

    void AnotherIndexReplacesWhatThePaneShows()
    {
        QVERIFY(!Open(NamedContents(Names), u"first.cmb"_s).isEmpty());
        Action("actView_Preview")->trigger();
        MakeCurrent(u"a.txt"_s);
        QTRY_COMPARE(PaneText(), u"a.txt"_s);
        QVERIFY(!Open(NamedContents({u"x.txt"_s, u"y.txt"_s}), u"second.cmb"_s).isEmpty());
        // Opening another index empties the pane at once; y.txt is then entry 1 of the new index.
        QCOMPARE(Pane()->Content().Kind, TPreviewContent::TKind::None);
        MakeCurrent(u"y.txt"_s);
        QTRY_COMPARE(PaneText(), u"y.txt"_s);
    }

    void EncodingBoxHandsTheKeyboardBack()
    {
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        ShowWindow();
        Action("actView_Preview")->trigger();
        // Found by object name; a renamed combo box fails the QVERIFY below.
        auto *box = Pane()->findChild<QComboBox *>(u"cbPreviewEncoding"_s);
        QVERIFY(box);
        box->setFocus();
        // Focus arrives through the event loop, so the check polls.
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Down); // picks the next encoding
        // Down moves one step from the box's starting encoding, which must be followed by ShiftJis
        // in the box's list.
        QCOMPARE(Pane()->Encoding(), TPreviewEncoding::ShiftJis);
        // After the choice, focus goes back to the list, possibly through a later event, so this
        // polls too.
        QTRY_VERIFY(List()->hasFocus());
    }

    void PreviewIsRemembered()
    {
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        // A known window width leaves room for the 600/150 split below.
        FWindow->resize(800, 400);
        ShowWindow();
        Action("actView_Preview")->trigger();
        auto *splitter = FWindow->findChild<QSplitter *>(u"spPreview"_s);
        splitter->setSizes({600, 150}); // narrower than a new pane is
        // The splitter may adjust what it was asked for, so the sizes it really took are compared
        // after the restart; {600, 150} gives a pane share of 150 / 750 = 0.2.
        const QList<int> sizes = splitter->sizes();
        FWindow->close();

        // A new window built from the stored settings must come back with the preview on and the
        // split kept.
        NewWindow();
        QVERIFY(Action("actView_Preview")->isChecked());
        ShowWindow();
        QVERIFY(Pane()->isVisible());
        splitter = FWindow->findChild<QSplitter *>(u"spPreview"_s);
        // The window may come back a few pixels off; the share holds.
        const auto paneShare = [](const QList<int> &Parts) {
            // Pane part over the total, floored at 1 so that two zero parts do not divide by zero.
            return double(Parts.value(1)) / qMax(1, Parts.value(0) + Parts.value(1));
        };
        // Within 0.02 of the saved share, polled while the new window lays itself out.
        QTRY_VERIFY(qAbs(paneShare(splitter->sizes()) - paneShare(sizes)) < 0.02);
        // Checks that what was saved really is narrow, so the comparison above cannot pass on a
        // new pane's width.
        QVERIFY(paneShare(sizes) < 0.3);

        // Off is remembered too.
        Action("actView_Preview")->trigger();
        FWindow->close();
        NewWindow();
        QVERIFY(!Action("actView_Preview")->isChecked());
        // The window is not shown yet, so isVisible would be false anyway; isHidden tells that the
        // pane itself was hidden.
        QVERIFY(Pane()->isHidden());
    }

    // --- dragging entries out ---

    void DragCarriesTheWrittenFiles_data()
    {
        QTest::addColumn<QList<TFixtureEntry>>("Entries");
        QTest::addColumn<QStringList>("Dragged");
        QTest::addColumn<QStringList>("Offered"); // relative to the drag's folder
        // Warning texts the seam recorded, in order; each names the entry in 「」.
        QTest::addColumn<QStringList>("Warnings");

        const QList<TFixtureEntry> tree = {
            {u"a.txt"_s, "A"},     {u"画像\\b.png"_s, "BB"},   {u"画像\\sub\\c.png"_s, "CCC"},
            {u"docs/d.md"_s, "D"}, {u"bad.bin"_s, "X", false}, {u"..\\evil.txt"_s, "E"}};
        QTest::newRow("one file") << tree << QStringList{u"a.txt"_s} << QStringList{u"a.txt"_s}
                                  << QStringList();
        // Both dragged names lie under 画像, so only that folder is offered, not the two files.
        QTest::newRow("names in a folder give the folder")
            << tree << QStringList{u"画像\\b.png"_s, u"画像\\sub\\c.png"_s}
            << QStringList{u"画像"_s} << QStringList();
        // A dragged name in a folder is offered through its top folder; urls must come in the
        // order listed here: a.txt, docs, 画像.
        QTest::newRow("files and folders")
            << tree << QStringList{u"a.txt"_s, u"画像\\b.png"_s, u"docs/d.md"_s}
            << QStringList{u"a.txt"_s, u"docs"_s, u"画像"_s} << QStringList();
        QTest::newRow("an unreadable entry is reported, the rest goes")
            << tree << QStringList{u"a.txt"_s, u"bad.bin"_s} << QStringList{u"a.txt"_s}
            << QStringList{u"「bad.bin」は正常に書き出せませんでした"_s};
        QTest::newRow("nothing written, nothing offered")
            << tree << QStringList{u"bad.bin"_s} << QStringList()
            << QStringList{u"「bad.bin」は正常に書き出せませんでした"_s};
        QTest::newRow("a name leading out is refused")
            << tree << QStringList{u"..\\evil.txt"_s} << QStringList()
            << QStringList{u"「..\\evil.txt」は正常に書き出せませんでした"_s};
    }
    void DragCarriesTheWrittenFiles()
    {
        QFETCH(QList<TFixtureEntry>, Entries);
        QFETCH(QStringList, Dragged);
        QFETCH(QStringList, Offered);
        QFETCH(QStringList, Warnings);
        const QString path = WriteEntries(FDir->path(), u"drag.cmb"_s, Entries);
        QVERIFY(FWindow->OpenIndexFile(path));
        SelectNames(Dragged);

        // The caller owns the returned data; null means nothing to offer.
        const std::unique_ptr<QMimeData> data = FWindow->DragOutData();
        // Warnings are checked before the branch so the cases with no data check them too.
        QCOMPARE(FSeam->Texts(u"warning"_s), Warnings);
        if (Offered.isEmpty()) {
            QVERIFY(!data);
            return;
        }
        QVERIFY(data);
        QVERIFY(data->hasFormat(u"text/uri-list"_s));
        const QList<QUrl> urls = data->urls();
        QVERIFY(!urls.isEmpty());
        // Every url in these cases sits directly in the drag's folder, so the first one's parent
        // is that folder.
        const QString folder = QFileInfo(urls.first().toLocalFile()).absolutePath();
        // Private to this run: not the index's folder, nor any other.
        QVERIFY(!folder.startsWith(FDir->path()));
        // Neither group nor others may read the folder.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QStringList relative;
        for (const QUrl &url : urls) {
            QVERIFY(url.isLocalFile());
            QVERIFY(QFileInfo::exists(url.toLocalFile()));
            // Relative paths such as "画像" or "a.txt" are compared, in order, with Offered.
            relative << QDir(folder).relativeFilePath(url.toLocalFile());
        }
        QCOMPARE(relative, Offered);
        // The files hold the entries' bytes, below their folders.
        for (const TFixtureEntry &entry : Entries) {
            // Only dragged, readable entries not leading out were written; in "names in a folder"
            // both 画像 files are checked, 画像\sub\c.png holding "CCC".
            if (!Dragged.contains(entry.Name) || !entry.Readable || entry.Name.startsWith(u".."_s))
                continue;
            // Backslashes become '/', so 画像\b.png is read from folder/画像/b.png.
            QFile written(folder + u'/' + QString(entry.Name).replace(u'\\', u'/'));
            // On failure the message names the file that would not open.
            QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
            QCOMPARE(written.readAll(), entry.Content);
        }
    }

    void EachDragHasAFolderOfItsOwn()
    {
        QVERIFY(!Open({{u"a.txt"_s, "A"}}).isEmpty());
        SelectNames({u"a.txt"_s});
        const std::unique_ptr<QMimeData> first = FWindow->DragOutData();
        // Two drags of the same entry must land in different files, both kept while the window
        // stays open.
        const std::unique_ptr<QMimeData> second = FWindow->DragOutData();
        QVERIFY(first && second);
        const QString firstFile = first->urls().value(0).toLocalFile();
        const QString secondFile = second->urls().value(0).toLocalFile();
        QVERIFY(firstFile != secondFile);
        QVERIFY(QFileInfo::exists(firstFile));
        QVERIFY(QFileInfo::exists(secondFile));
        // Both go when the window does.
        FWindow->close();
        QVERIFY(!QFileInfo::exists(firstFile));
        QVERIFY(!QFileInfo::exists(secondFile));
    }

    void DragStopsWhenTheWorkIsStopped()
    {
        // b.txt holds 1 << 20 = 1,048,576 bytes.
        QVERIFY(!Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, QByteArray(1 << 20, 'b')}}).isEmpty());
        Action("actSelectAll")->trigger();
        // With both limits at 0, the test expects no drag data at all.
        FSeam->CancelAfterItems = 0;
        FSeam->CancelAfterBytes = 0;
        QVERIFY(!FWindow->DragOutData());
    }

    // Pulling selected rows out of the list asks the window for a drag; a
    // click on a selected name still edits it.
    void MouseDragStartsADragOut()
    {
        QVERIFY(!Open(NamedContents(Names)).isEmpty());
        ShowWindow();
        SelectNames({u"a.txt"_s, u"b.txt"_s});
        QSignalSpy dragOut(List(), &TFileListView::DragOut);
        // In index order b.txt, d.txt, a.txt, c.md, row 2 is a.txt, one of the two selected rows,
        // so the press lands on the selection.
        const QPoint from = List()->visualRect(FWindow->EntryModel()->index(2)).center();
        QTest::mousePress(List()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(List()->viewport(), from + QPoint(8, 4));
        // The second move ends 40 by 30 pixels from the press, well past a drag's start distance.
        QTest::mouseMove(List()->viewport(), from + QPoint(40, 30));
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, from + QPoint(40, 30));
        // Exactly one DragOut for the whole gesture.
        QCOMPARE(dragOut.count(), 1);
        // No line editor was opened, so the press on a selected row did not turn into a rename.
        QVERIFY(List()->findChildren<QLineEdit *>().isEmpty());
    }

    // --- the index encoding ---

    void EncodingMenuReloadsTheNames()
    {
        // The two ASCII names read the same under either reading; the test relies on 画像\表.png not
        // doing so.
        const QStringList japanese = {u"画像\\表.png"_s, u"a.txt"_s, u"説明.txt"_s, u"c.txt"_s};
        const QString path = WriteIndexText(FDir->path(), u"sjis.cmb"_s, Cp932Index(japanese));
        QVERIFY(!path.isEmpty());
        QVERIFY(FWindow->OpenIndexFile(path));
        QVERIFY(Action("actView_EncodingAuto")->isChecked());
        // Auto reading shows the names as they were written, in index order.
        QCOMPARE(Shown(), japanese);
        // Sorted, so that rows and entries differ; a.txt current.
        emit List()->header()->sectionClicked(0);
        SelectNames({u"画像\\表.png"_s, u"a.txt"_s, u"c.txt"_s});
        MakeCurrent(u"a.txt"_s);

        Action("actView_EncodingUtf8")->trigger();
        QVERIFY(Action("actView_EncodingUtf8")->isChecked());
        QVERIFY(!Action("actView_EncodingAuto")->isChecked());
        QCOMPARE(FWindow->Archive()->Encoding(), TwzEncoding::Utf8);
        QVERIFY(!Shown().contains(u"画像\\表.png"_s));
        QVERIFY(Shown().contains(u"a.txt"_s));
        // Only the names that read the same stay selected; the order holds.
        QCOMPARE(Selected(), QStringList({u"a.txt"_s, u"c.txt"_s}));
        QCOMPARE(FWindow->EntryModel()->SortColumn(), int(TEntryListModel::NameColumn));
        // The current row follows a.txt to wherever it now sits.
        QCOMPARE(FWindow->EntryModel()->Caption(List()->currentIndex().row()), u"a.txt"_s);
        QCOMPARE(TViewerSettings().IndexEncoding(), TwzEncoding::Utf8);

        Action("actView_EncodingShiftJis")->trigger();
        QCOMPARE(FWindow->Archive()->Encoding(), TwzEncoding::Cp932);
        // Back on CP932 all four entries return, 画像\表.png among them, but it is not selected
        // again.
        QCOMPARE(FWindow->EntryModel()->EntryCount(), japanese.size());
        QVERIFY(Shown().contains(u"画像\\表.png"_s));
        QCOMPARE(Selected(), QStringList({u"a.txt"_s, u"c.txt"_s}));
        QVERIFY(FSeam->Errors().isEmpty());
    }

    // The choice holds for the indexes opened later, also in the next run,
    // until set back to 自動.
    void EncodingHoldsUntilSetBackToAuto()
    {
        const QStringList japanese = {u"表.txt"_s};
        const QString path = WriteIndexText(FDir->path(), u"sjis.cmb"_s, Cp932Index(japanese));
        // With no index open the choice is only stored; reloading nothing raises no error.
        Action("actView_EncodingUtf8")->trigger(); // nothing open: nothing to reload
        QVERIFY(FSeam->Errors().isEmpty());
        QVERIFY(FWindow->OpenIndexFile(path));
        // The stored UTF-8 choice applies to an index opened after it.
        QVERIFY(Shown() != japanese);
        FWindow->close();

        NewWindow();
        // The choice survived into a new window.
        QVERIFY(Action("actView_EncodingUtf8")->isChecked());
        QVERIFY(FWindow->OpenIndexFile(path));
        QVERIFY(Shown() != japanese);
        Action("actView_EncodingAuto")->trigger();
        // Back on auto the names read as written, and auto is what gets stored.
        QCOMPARE(Shown(), japanese);
        QCOMPARE(TViewerSettings().IndexEncoding(), TwzEncoding::Auto);
    }

    void ReloadThatFailsKeepsTheList()
    {
        const QString path =
            WriteIndexText(FDir->path(), u"sjis.cmb"_s, Cp932Index({u"表.txt"_s, u"a.txt"_s}));
        QVERIFY(FWindow->OpenIndexFile(path));
        // Removing the index file makes the reload fail.
        QVERIFY(QFile::remove(path));
        Action("actView_EncodingUtf8")->trigger();
        // Exactly one error is reported and the names read before stay listed.
        QCOMPARE(FSeam->Errors().size(), 1);
        QCOMPARE(Shown(), QStringList({u"表.txt"_s, u"a.txt"_s}));
    }
};

// QTEST_MAIN creates a QApplication, which the window's widgets need.
QTEST_MAIN(TestLookInside)
#include "tst_lookinside.moc"
