// The window's folder tree: switched on from the menu and remembered, a
// selected folder written out as the entries under it, the filter, renaming
// folders and entries as changes of the archive, deleting a folder, adding
// into the folder shown, the keys, and a reload keeping what was open.
#include "cmbtestfiles.h"
#include "tentrybrowser.h"
#include "tentrylistmodel.h"
#include "tentrytreemodel.h"
#include "tfakedesktopseam.h"
#include "tfilelistview.h"
#include "tfiletreeview.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"
#include "twindowfixture.h"
#include "twzcmb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;

namespace {

// Folders in both spellings and separators, a file beside a folder of the
// same start, a name that is a file and a folder, and one unsafe name.
const QStringList Names = {u"img\\a.png"_s,        u"readme.txt"_s,   u"IMG\\icons\\b.png"_s,
                           u"img/c.txt"_s,         u"imgx\\d.txt"_s,  u"docs\\guide.md"_s,
                           u"img\\icons\\e.txt"_s, u"..\\evil.txt"_s, u"docs"_s};

// Pairs each name with its own UTF-8 spelling as content, so a written file tells which entry it
// came from and each entry's size is the byte length of its name: "docs" holds 4 bytes and
// "img\icons\e.txt" holds 15. The status, replace and size-sort checks below count on these sizes.
QList<QPair<QString, QByteArray>> Contents(const QStringList &Names)
{
    QList<QPair<QString, QByteArray>> entries;
    for (const QString &name : Names)
        entries.append({name, name.toUtf8()});
    return entries;
}

} // namespace

// Each test gets a fresh window and temporary folder from SetUpWindow in init, and TearDownWindow
// drops them in cleanup. The helpers reach the widgets through FWindow by object name, so they
// hold no state of their own between calls.
class TestFolderTree : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    // Found by its object name on every call, so it still finds the view after NewWindow has
    // replaced FWindow.
    TFileTreeView *TreeView() const { return FWindow->findChild<TFileTreeView *>(u"tvFiles"_s); }
    TEntryTreeModel *TreeModel() const
    {
        // qobject_cast yields null if the view's model is not a TEntryTreeModel, and the helpers
        // use the result without a check.
        return qobject_cast<TEntryTreeModel *>(TreeView()->model());
    }
    // findChild with no name returns the first TEntryBrowser below the window.
    TEntryBrowser *Browser() const { return FWindow->findChild<TEntryBrowser *>(); }
    QString Status() const { return FWindow->findChild<QLabel *>(u"lblStatus"_s)->text(); }

    // Open returns the index file's path, empty when writing or opening fails. The tree action is
    // checkable and a trigger flips it, so it is triggered only while unchecked; a second trigger
    // would switch the tree off again. isVisibleTo works before the window itself is shown.
    bool OpenTree(const QStringList &EntryNames = Names)
    {
        if (Open(Contents(EntryNames)).isEmpty())
            return false;
        if (!Action("actView_FolderTree")->isChecked())
            Action("actView_FolderTree")->trigger();
        return TreeView()->isVisibleTo(FWindow.get());
    }
    // The row shown as Path: the names of its folders and its own, joined
    // by "/" ("img/icons/b.png").
    QModelIndex Row(const QString &Path) const
    {
        // Walks one level for each part, matching the shown text exactly, case included. For
        // "img/icons/b.png" it finds "img" at the top, then "icons" under it, then "b.png". Empty
        // parts are skipped, so "img/" finds the same row as "img", and an empty path returns an
        // invalid index.
        QModelIndex parent;
        QModelIndex found;
        for (const QString &part : Path.split(u'/', Qt::SkipEmptyParts)) {
            // Cleared at each level, so a part that matches no row returns an invalid index at
            // once instead of the parent found before.
            found = QModelIndex();
            for (int i = 0; i < TreeModel()->rowCount(parent); ++i) {
                const QModelIndex index = TreeModel()->index(i, 0, parent);
                if (index.data().toString() == part) {
                    found = index;
                    break;
                }
            }
            if (!found.isValid())
                return found;
            parent = found;
        }
        return found;
    }
    // Prepends "name/" from the row up to the top: b.png under img/icons gives "img/icons/b.png/",
    // and only for an entry is the last "/" chopped. A folder keeps it, which is how Shown tells
    // folders from entries.
    QString PathOf(QModelIndex Index) const
    {
        QString path;
        const bool folder = TreeModel()->FolderAt(Index) != TEntryTreeModel::NoFolder;
        for (; Index.isValid(); Index = Index.parent())
            path.prepend(Index.data().toString() + u'/');
        return folder ? path : path.chopped(1);
    }
    // The rows on screen top to bottom: folders end in "/".
    QStringList Shown() const
    {
        // indexBelow steps only into expanded folders, so the rows of a closed folder are left
        // out, just as on screen. An empty model gives an empty list, because index(0) is then
        // invalid.
        QStringList rows;
        for (QModelIndex index = TreeModel()->index(0); index.isValid();
             index = TreeView()->indexBelow(index))
            rows << PathOf(index);
        return rows;
    }
    // Clears first, so the selection afterwards is exactly Paths. A path with no row fails the
    // test and returns from the helper, so the paths after it are not selected.
    void Select(const QStringList &Paths)
    {
        TreeView()->clearSelection();
        for (const QString &path : Paths) {
            const QModelIndex index = Row(path);
            QVERIFY2(index.isValid(), qPrintable(path));
            TreeView()->selectionModel()->select(index, QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
        }
    }
    // A folder inside the test's temporary folder; "out" unless another name is given.
    QString Out(const QString &Name = u"out"_s) const { return FDir->filePath(Name); }
    // Renames the row at Path in place, with F2 and the editor, as a user does.
    void EditName(const QString &Path, const QString &Name)
    {
        // The key clicks and the focus lookup below need a shown window with the view focused.
        ShowWindow();
        TreeView()->setFocus();
        const QModelIndex index = Row(Path);
        QVERIFY2(index.isValid(), qPrintable(Path));
        TreeView()->scrollTo(index);
        TreeView()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
        // F2 opens the editor on the current row.
        QTest::keyClick(TreeView(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QVERIFY(TreeView()->isAncestorOf(editor));
        // The editor holds the row's own name, not the full one.
        QCOMPARE(editor->text(), Path.section(u'/', -1));
        editor->setText(Name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over once back in the event loop, and
        // the rename comes queued after it.
        QPointer<QLineEdit> closing(editor);
        QTRY_VERIFY(!closing || !closing->isVisible());
        QCoreApplication::processEvents();
    }
    // The names the flat list shows, with no filter.
    QStringList FlatNames()
    {
        // Leaves the filter empty and the tree switched off, so tests call it only after their
        // checks on the tree.
        FWindow->findChild<QLineEdit *>(u"edFilter"_s)->clear();
        if (Action("actView_FolderTree")->isChecked())
            Action("actView_FolderTree")->trigger();
        return ShownNames(*FWindow->EntryModel());
    }
    // Reads the saved file with a separate TwzCMB, so it shows what is on disk, not what the
    // window holds, with names in index order.
    static QStringList NamesOnDisk(const QString &IndexFile)
    {
        TwzCMB archive;
        archive.OpenIndex(IndexFile);
        QStringList names;
        for (qsizetype i = 0; i < archive.Count(); ++i)
            names << archive.ItemName(i);
        return names;
    }
    // The title gains a leading "*" after an unsaved change and loses it after a save, as the
    // rename tests check both ways.
    bool Starred() const { return FWindow->windowTitle().startsWith(u'*'); }
    // The folder must exist before the trigger, and the queued answer is what the folder browser
    // returns.
    void WriteOut(const QString &Folder)
    {
        QVERIFY(QDir().mkpath(Folder));
        FSeam->FolderAnswers << Folder;
        Action("actFile_WriteOut")->trigger();
    }
    // Sets each prefix in turn: "png" gives "p", then "pn", then "png".
    void SetFilter(const QString &Text)
    {
        Action("actView_Filter")->trigger();
        // As typed: each keystroke narrows what the one before kept.
        for (qsizetype length = 1; length <= Text.size(); ++length)
            FWindow->findChild<QLineEdit *>(u"edFilter"_s)->setText(Text.left(length));
    }

private slots:
    // A fresh window for every test, and for every row of a data-driven test.
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    // NewWindow builds another window, which takes the tree switch from the setting left by the
    // one before, both when it is on and when it is off.
    void OffAtFirstStartAndRemembered()
    {
        QVERIFY(!Open(Contents(Names)).isEmpty());
        QVERIFY(!Action("actView_FolderTree")->isChecked());
        QVERIFY(List()->isVisibleTo(FWindow.get()));
        QVERIFY(!TreeView()->isVisibleTo(FWindow.get()));

        Action("actView_FolderTree")->trigger();
        QVERIFY(TreeView()->isVisibleTo(FWindow.get()));
        QVERIFY(!List()->isVisibleTo(FWindow.get()));
        NewWindow();
        QVERIFY(Action("actView_FolderTree")->isChecked());
        QVERIFY(TreeView()->isVisibleTo(FWindow.get()));

        Action("actView_FolderTree")->trigger();
        NewWindow();
        QVERIFY(!Action("actView_FolderTree")->isChecked());
        QVERIFY(List()->isVisibleTo(FWindow.get()));
    }

    // The expected rows show "img" and "IMG", "\" and "/" all giving one "img" folder, with "imgx"
    // a folder of its own. "docs" appears both as a folder and as an entry, and "..\evil.txt" is
    // not split. Folders come first, entries keep index order, and the tooltip gives the caption
    // as stored.
    void ShowsFoldersFirstThenEntriesInIndexOrder()
    {
        QVERIFY(OpenTree());
        TreeView()->expandAll();
        // The unsafe name stays whole at the top level, among the entries.
        QCOMPARE(Shown(), QStringList({u"docs/"_s, u"docs/guide.md"_s, u"img/"_s, u"img/icons/"_s,
                                       u"img/icons/b.png"_s, u"img/icons/e.txt"_s, u"img/a.png"_s,
                                       u"img/c.txt"_s, u"imgx/"_s, u"imgx/d.txt"_s, u"readme.txt"_s,
                                       u"..\\evil.txt"_s, u"docs"_s}));
        QCOMPARE(Row(u"..\\evil.txt"_s).data(Qt::ToolTipRole).toString(), u"..\\evil.txt"_s);
        QCOMPARE(Row(u"img/icons/b.png"_s).data(Qt::ToolTipRole).toString(),
                 u"IMG\\icons\\b.png"_s);
        // The status bar names the current entry in full.
        TreeView()->setCurrentIndex(Row(u"img/icons/b.png"_s));
        QCOMPARE(FWindow->findChild<QLabel *>(u"lblCurrentName"_s)->text(), u"IMG\\icons\\b.png"_s);
    }

    // Written is in the order the tree shows: the entries of img/icons come before img's own
    // entries. A folder and a row under it count each entry once, and with a filter only matching
    // entries count.
    void WritesOutTheEntriesUnderASelectedFolder_data()
    {
        QTest::addColumn<QStringList>("Rows");
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QStringList>("Written");
        QTest::newRow("a folder") << QStringList{u"img"_s} << QString()
                                  << QStringList{u"IMG\\icons\\b.png"_s, u"img\\icons\\e.txt"_s,
                                                 u"img\\a.png"_s, u"img/c.txt"_s};
        QTest::newRow("a folder and one inside it, once")
            << QStringList{u"img/icons"_s, u"img"_s, u"img/icons/b.png"_s} << QString()
            << QStringList{u"IMG\\icons\\b.png"_s, u"img\\icons\\e.txt"_s, u"img\\a.png"_s,
                           u"img/c.txt"_s};
        QTest::newRow("a sub-folder and an entry elsewhere")
            << QStringList{u"img/icons"_s, u"readme.txt"_s} << QString()
            << QStringList{u"IMG\\icons\\b.png"_s, u"img\\icons\\e.txt"_s, u"readme.txt"_s};
        QTest::newRow("only what the filter shows")
            << QStringList{u"img"_s} << u"png"_s
            << QStringList{u"IMG\\icons\\b.png"_s, u"img\\a.png"_s};
    }
    // Writes the tree's selection out, then selects the same captions in the flat list and writes
    // them into "flat". Equal trees show the folder selection writes what the flat list writes,
    // and the file count, equal to Written's size, shows no entry was dropped or doubled.
    void WritesOutTheEntriesUnderASelectedFolder()
    {
        QFETCH(QStringList, Rows);
        QFETCH(QString, Filter);
        QFETCH(QStringList, Written);
        QVERIFY(OpenTree());
        if (!Filter.isEmpty())
            SetFilter(Filter);
        Select(Rows);
        QCOMPARE(Browser()->SelectedCaptions(), Written);
        WriteOut(Out());

        // The same files as the flat list writes for these entries.
        Action("actView_FolderTree")->trigger();
        List()->clearSelection();
        for (int i = 0; i < FWindow->EntryModel()->rowCount(); ++i) {
            if (Written.contains(FWindow->EntryModel()->Caption(i)))
                List()->selectionModel()->select(FWindow->EntryModel()->index(i),
                                                 QItemSelectionModel::Select |
                                                     QItemSelectionModel::Rows);
        }
        WriteOut(Out(u"flat"_s));
        QVERIFY(FSeam->Errors().isEmpty());
        QVERIFY(!Tree(Out()).isEmpty());
        QCOMPARE(Tree(Out()), Tree(Out(u"flat"_s)));
        const QStringList files = Tree(Out());
        QCOMPARE(std::count_if(files.begin(), files.end(),
                               [this](const QString &File) {
                                   return QFileInfo(Out() + u'/' + File).isFile();
                               }),
                 Written.size());
    }

    // A selected folder drags out as one URL: a folder named "img" holding its entries by their
    // paths below it, sub-folders included. The content is the caption, which shows which entry
    // was copied.
    void DragsOutAFolderAsItsEntries()
    {
        QVERIFY(OpenTree({u"img\\a.png"_s, u"img/sub\\b.png"_s, u"c.txt"_s}));
        Select({u"img"_s});
        const std::unique_ptr<QMimeData> data = FWindow->DragOutData();
        QVERIFY(data);
        QCOMPARE(data->urls().size(), 1);
        const QString folder = data->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(folder).fileName(), u"img"_s);
        QCOMPARE(Tree(folder), QStringList({u"a.png"_s, u"sub"_s, u"sub/b.png"_s}));
        QCOMPARE(ReadFile(folder + u"/sub/b.png"_s), QByteArray("img/sub\\b.png"));
    }

    // The status counts the two entries under img/icons, 15 bytes each ("IMG\icons\b.png" and
    // "img\icons\e.txt"), so it reads 30 bytes of 9 entries. Then the replace touches only the
    // selected entry, index 2: its size becomes the 8 bytes of "REPLACED", while e.txt at index 6
    // keeps its 15.
    void FolderActionsAndStatus()
    {
        QVERIFY(OpenTree());
        Select({u"img/icons"_s});
        // A folder is written out, never opened with an application.
        QVERIFY(!Action("actFile_AppOpen")->isEnabled());
        QVERIFY(Action("actFile_WriteOut")->isEnabled());
        // Nor are its bytes replaced; delete and rename take it.
        QVERIFY(!Action("actEdit_Replace")->isEnabled());
        QVERIFY(Action("actEdit_Delete")->isEnabled());
        QVERIFY(Action("actEdit_Rename")->isEnabled());
        const qint64 bytes =
            u"IMG\\icons\\b.png"_s.toUtf8().size() + u"img\\icons\\e.txt"_s.toUtf8().size();
        QCOMPARE(Status(), u"9 件中 2 件を選択 (%1 バイト)"_s.arg(bytes));

        // The folder and an entry in it count the entry once.
        TreeView()->expand(Row(u"img"_s));
        TreeView()->expand(Row(u"img/icons"_s));
        TreeView()->selectionModel()->select(
            Row(u"img/icons/b.png"_s), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(Status(), u"9 件中 2 件を選択 (%1 バイト)"_s.arg(bytes));
        QVERIFY(Action("actFile_AppOpen")->isEnabled());
        Action("actFile_AppOpen")->trigger();
        QCOMPARE(FSeam->Texts(u"shell"_s).size(), 1);
        QVERIFY(FSeam->Texts(u"shell"_s).first().endsWith(u"/b.png"_s));
        // Replacing takes the selected entry, never one under the folder.
        QVERIFY(Action("actEdit_Replace")->isEnabled());
        const QString source = FDir->filePath(u"other.bin"_s);
        CmbTestFiles::WriteFile(source, "REPLACED");
        FSeam->OpenFileAnswers << source;
        Action("actEdit_Replace")->trigger();
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        Action("actFile_Save")->trigger();
        TwzCMB saved;
        saved.OpenIndex(FDir->filePath(u"test.cmb"_s));
        QCOMPARE(saved.ItemSize(2), 8);
        QCOMPARE(saved.ItemSize(6), qint32(u"img\\icons\\e.txt"_s.toUtf8().size()));
    }

    // The expected rows show matching that ignores case ("PNG"), reaches the folder part of the
    // full caption ("icons\"), and lets "d*.txt" match without anchoring at the name's start, so
    // readme.txt matches through "dme.txt". Every folder on the way to a match is shown, and "zzz"
    // shows no rows.
    void FiltersToMatchesAndTheFoldersLeadingThere_data()
    {
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QStringList>("Rows");
        QTest::newRow("by extension")
            << u"PNG"_s
            << QStringList{u"img/"_s, u"img/icons/"_s, u"img/icons/b.png"_s, u"img/a.png"_s};
        QTest::newRow("by a folder's name")
            << u"icons\\"_s
            << QStringList{u"img/"_s, u"img/icons/"_s, u"img/icons/b.png"_s, u"img/icons/e.txt"_s};
        QTest::newRow("wildcards over the full name")
            << u"d*.txt"_s << QStringList{u"imgx/"_s, u"imgx/d.txt"_s, u"readme.txt"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList();
    }
    // docs is expanded first, so clearing the filter must bring that open folder back. The entry
    // count leaves out folder rows, which end in "/". After clearing, the open action is expected
    // to be enabled only where a matched row is an entry at the top, such as readme.txt for
    // "d*.txt".
    void FiltersToMatchesAndTheFoldersLeadingThere()
    {
        QFETCH(QString, Filter);
        QFETCH(QStringList, Rows);
        QVERIFY(OpenTree());
        TreeView()->expand(Row(u"docs"_s));
        const QStringList before = Shown();
        SetFilter(Filter);
        QCOMPARE(Shown(), Rows);
        // Select-all takes what is shown: the status bar counts those entries.
        Action("actSelectAll")->trigger();
        const qsizetype entries = std::count_if(Rows.begin(), Rows.end(),
                                                [](const QString &R) { return !R.endsWith(u'/'); });
        if (entries > 0)
            QVERIFY2(Status().contains(u"%1 件を選択"_s.arg(entries)), qPrintable(Status()));
        QCOMPARE(Browser()->SelectedCaptions().size(), entries);
        // Without the filter the folders open before are open again.
        FWindow->findChild<QLineEdit *>(u"edFilter"_s)->clear();
        QCOMPARE(Shown(), before);
        // What the selected folders hold is not also selected unseen: only
        // an entry at the top leaves something to open.
        const bool topEntry = std::any_of(Rows.begin(), Rows.end(),
                                          [](const QString &R) { return !R.contains(u'/'); });
        QCOMPARE(Action("actFile_AppOpen")->isEnabled(), topEntry);
    }

    // A row whose Captions equal Names expects the rename to be refused. Renaming "img" also
    // renames the "IMG" spelling, and each entry keeps its own separator ("pics/c.txt"), while
    // "imgx" is untouched. Inside a folder, only the renamed part changes ("IMG\アイコン\b.png").
    void RenamesFoldersAndEntries_data()
    {
        QTest::addColumn<QString>("Path");
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Filter");
        QTest::addColumn<QStringList>("Captions");
        QTest::newRow("a folder at the top")
            << u"img"_s << u"pics"_s << QString()
            << QStringList{u"pics\\a.png"_s,        u"readme.txt"_s,   u"pics\\icons\\b.png"_s,
                           u"pics/c.txt"_s,         u"imgx\\d.txt"_s,  u"docs\\guide.md"_s,
                           u"pics\\icons\\e.txt"_s, u"..\\evil.txt"_s, u"docs"_s};
        // What the filter hides under the folder moves with it: the folder
        // does not split in two.
        QTest::newRow("a folder, some of it hidden")
            << u"img"_s << u"pics"_s << u"png"_s
            << QStringList{u"pics\\a.png"_s,        u"readme.txt"_s,   u"pics\\icons\\b.png"_s,
                           u"pics/c.txt"_s,         u"imgx\\d.txt"_s,  u"docs\\guide.md"_s,
                           u"pics\\icons\\e.txt"_s, u"..\\evil.txt"_s, u"docs"_s};
        QTest::newRow("a folder inside") << u"img/icons"_s << u"アイコン"_s << QString()
                                         << QStringList{u"img\\a.png"_s,
                                                        u"readme.txt"_s,
                                                        u"IMG\\アイコン\\b.png"_s,
                                                        u"img/c.txt"_s,
                                                        u"imgx\\d.txt"_s,
                                                        u"docs\\guide.md"_s,
                                                        u"img\\アイコン\\e.txt"_s,
                                                        u"..\\evil.txt"_s,
                                                        u"docs"_s};
        QTest::newRow("an entry's last component")
            << u"img/icons/b.png"_s << u"z.png"_s << QString()
            << QStringList{u"img\\a.png"_s,        u"readme.txt"_s,   u"IMG\\icons\\z.png"_s,
                           u"img/c.txt"_s,         u"imgx\\d.txt"_s,  u"docs\\guide.md"_s,
                           u"img\\icons\\e.txt"_s, u"..\\evil.txt"_s, u"docs"_s};
        QTest::newRow("a separator is refused") << u"img"_s << u"a\\b"_s << QString() << Names;
        QTest::newRow("an empty name is refused")
            << u"img/a.png"_s << QString() << QString() << Names;
    }
    // A rename in the tree is a rename of the entries in the archive: shown
    // at once in both views, and saved as it was shown.
    void RenamesFoldersAndEntries()
    {
        QFETCH(QString, Path);
        QFETCH(QString, Name);
        QFETCH(QString, Filter);
        QFETCH(QStringList, Captions);
        QVERIFY(OpenTree());
        const QString indexFile = FDir->filePath(u"test.cmb"_s);
        if (!Filter.isEmpty())
            SetFilter(Filter);
        const bool folder = TreeModel()->FolderAt(Row(Path)) != TEntryTreeModel::NoFolder;
        for (QModelIndex open = folder ? Row(Path) : Row(Path).parent(); open.isValid();
             open = open.parent())
            TreeView()->expand(open);
        EditName(Path, Name);
        const bool changed = Captions != Names;
        // A refused name says why in a box; a rename says nothing.
        QCOMPARE(FSeam->Errors().size(), changed ? 0 : 1);
        QCOMPARE(Starred(), changed);
        // A renamed folder stays the current row, open, under its new name.
        if (changed && folder) {
            // section keeps the parents with their trailing "/": "img/icons" gives "img/", so the
            // expected path is "img/アイコン/". A top folder gives an empty prefix, so "pics/".
            QCOMPARE(PathOf(TreeView()->currentIndex()),
                     Path.section(u'/', 0, -2, QString::SectionIncludeTrailingSep) + Name + u'/');
            QVERIFY(TreeView()->isExpanded(TreeView()->currentIndex()));
        }
        // What was open stays open.
        QVERIFY(TreeView()->isExpanded(TreeView()->currentIndex().parent()) ||
                !TreeView()->currentIndex().parent().isValid());
        QCOMPARE(FlatNames(), Captions);
        if (!changed)
            return;
        // One save holds every entry renamed; read again from disk.
        Action("actFile_Save")->trigger();
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QVERIFY(!Starred());
        QCOMPARE(NamesOnDisk(indexFile), Captions);
        NewWindow();
        QVERIFY(FWindow->OpenIndexFile(indexFile));
        QCOMPARE(ShownNames(*FWindow->EntryModel()), Captions);
    }

    // A folder rename is all or nothing: one name refused leaves every name
    // as it was, and the box names the refused one and why.
    void RefusedFolderRenameChangesNothing_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QString>("Refused");
        QTest::newRow("another entry's name, case ignored") << u"B"_s << u"a\\y.txt"_s;
        QTest::newRow("not in the index's encoding") << u"\U0001F600"_s << u"a\\x.txt"_s;
    }
    // The folder stays expanded and no "*" appears, so a refused rename leaves the window as it
    // was.
    void RefusedFolderRenameChangesNothing()
    {
        QFETCH(QString, Name);
        QFETCH(QString, Refused);
        const QStringList before = {u"a\\x.txt"_s, u"a\\y.txt"_s, u"b\\y.txt"_s};
        QVERIFY(OpenTree(before));
        TreeView()->expand(Row(u"a"_s));
        EditName(u"a"_s, Name);
        const QStringList errors = FSeam->Errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(Refused) && errors[0].count(u'\n') >= 1, qPrintable(errors[0]));
        QVERIFY(!Starred());
        QVERIFY(TreeView()->isExpanded(Row(u"a"_s)));
        QCOMPARE(FlatNames(), before);
    }

    // Names that were one already, case ignored, are not a clash when their
    // folder is renamed: they move together.
    void FolderRenameMovesCaseTwinsTogether()
    {
        QVERIFY(OpenTree({u"a\\x.txt"_s, u"A\\X.TXT"_s, u"b.txt"_s}));
        EditName(u"a"_s, u"c"_s);
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QCOMPARE(FlatNames(), QStringList({u"c\\x.txt"_s, u"c\\X.TXT"_s, u"b.txt"_s}));
    }

    // An entry naming the folder ("img\", shown beside it) is renamed with
    // it; one naming another folder is not.
    void FolderRenameTakesTheEntryNamingIt()
    {
        QVERIFY(OpenTree({u"img\\a.png"_s, u"img\\"_s, u"IMG\\."_s, u"imgx\\"_s, u"b.txt"_s}));
        EditName(u"img"_s, u"pics"_s);
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QCOMPARE(FlatNames(), QStringList({u"pics\\a.png"_s, u"pics\\"_s, u"pics\\."_s, u"imgx\\"_s,
                                           u"b.txt"_s}));
    }

    // Delete with a folder selected deletes the entries under it, with its
    // sub-folders; the rest stays and the open folders stay open.
    void DeletesASelectedFolder()
    {
        QVERIFY(OpenTree());
        const QString indexFile = FDir->filePath(u"test.cmb"_s);
        TreeView()->expand(Row(u"docs"_s));
        TreeView()->expand(Row(u"img"_s));
        Select({u"img/icons"_s, u"readme.txt"_s});
        Action("actEdit_Delete")->trigger();
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        const QStringList left = {u"img\\a.png"_s,     u"img/c.txt"_s,    u"imgx\\d.txt"_s,
                                  u"docs\\guide.md"_s, u"..\\evil.txt"_s, u"docs"_s};
        QVERIFY(TreeView()->isExpanded(Row(u"docs"_s)));
        QVERIFY(TreeView()->isExpanded(Row(u"img"_s)));
        QVERIFY(!Row(u"img/icons"_s).isValid());
        Action("actFile_Save")->trigger();
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QCOMPARE(NamesOnDisk(indexFile), left);
        QCOMPARE(FlatNames(), left);
    }

    // Added files land in the folder shown: the current folder, or the
    // folder of the current entry; in the flat list, at the top.
    void AddsIntoTheShownFolder_data()
    {
        QTest::addColumn<QString>("Current");
        QTest::addColumn<bool>("Drop");
        QTest::addColumn<QString>("Added");
        QTest::newRow("a folder") << u"img/icons"_s << false << u"img\\icons\\new.txt"_s;
        QTest::newRow("an entry's folder") << u"docs/guide.md"_s << false << u"docs\\new.txt"_s;
        QTest::newRow("dropped") << u"img"_s << true << u"img\\new.txt"_s;
        QTest::newRow("an entry at the top") << u"readme.txt"_s << false << u"new.txt"_s;
    }
    // The drop sends the drag-enter before the drop, as a real drag does. Added must be selected,
    // current and visible, and after saving it is last on disk, behind the nine names already
    // there.
    void AddsIntoTheShownFolder()
    {
        QFETCH(QString, Current);
        QFETCH(bool, Drop);
        QFETCH(QString, Added);
        QVERIFY(OpenTree());
        const QString indexFile = FDir->filePath(u"test.cmb"_s);
        const QString source = FDir->filePath(u"src/new.txt"_s);
        QVERIFY(QDir().mkpath(FDir->filePath(u"src"_s)));
        CmbTestFiles::WriteFile(source, "NEW");
        if (Current.contains(u'/'))
            TreeView()->expand(Row(Current.section(u'/', 0, 0)));
        TreeView()->selectionModel()->setCurrentIndex(
            Row(Current), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (Drop) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(source)});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &enter);
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(FWindow.get(), &dropped);
        } else {
            FSeam->OpenFilesAnswers << QStringList{source};
            Action("actEdit_Add")->trigger();
        }
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        // The new entry is shown, current and selected, its folder open.
        QCOMPARE(Browser()->SelectedCaptions(), QStringList{Added});
        QCOMPARE(TreeModel()->Caption(TreeModel()->EntryAt(TreeView()->currentIndex())), Added);
        QVERIFY(TreeView()->visualRect(TreeView()->currentIndex()).isValid());
        Action("actFile_Save")->trigger();
        QCOMPARE(NamesOnDisk(indexFile), Names + QStringList{Added});
    }

    // Keys are split on spaces: a listed name is one key press, anything else is typed as text, so
    // "r e" types "r" then "e" and moves to readme.txt. StartOpen is whether the folder holding
    // the start row is expanded at the end.
    void Keys_data()
    {
        QTest::addColumn<QString>("Start");
        QTest::addColumn<QString>("Keys");
        QTest::addColumn<QString>("Current");
        QTest::addColumn<bool>("StartOpen");
        QTest::newRow("Right opens") << u"img"_s << u"Right"_s << u"img/"_s << true;
        QTest::newRow("Right again goes in")
            << u"img"_s << u"Right Right"_s << u"img/icons/"_s << true;
        QTest::newRow("Left closes") << u"img"_s << u"Right Left"_s << u"img/"_s << false;
        QTest::newRow("Enter opens") << u"img"_s << u"Return"_s << u"img/"_s << true;
        QTest::newRow("Enter again closes") << u"img"_s << u"Return Return"_s << u"img/"_s << false;
        QTest::newRow("Backspace to the parent")
            << u"img/icons/b.png"_s << u"Backspace"_s << u"img/icons/"_s << true;
        QTest::newRow("Backspace twice")
            << u"img/icons/b.png"_s << u"Backspace Backspace"_s << u"img/"_s << true;
        QTest::newRow("typing a name's start") << u"img"_s << u"r e"_s << u"readme.txt"_s << false;
    }
    // The current row is set without a mouse click, so the keys act from exactly that row.
    void Keys()
    {
        QFETCH(QString, Start);
        QFETCH(QString, Keys);
        QFETCH(QString, Current);
        QFETCH(bool, StartOpen);
        QVERIFY(OpenTree());
        ShowWindow();
        TreeView()->setFocus();
        const QModelIndex from = Row(Start);
        TreeView()->scrollTo(from);
        TreeView()->selectionModel()->setCurrentIndex(from, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        // For an entry the folder to check is its parent, for a folder the row itself.
        const QModelIndex startFolder = Start.contains(u'/') ? from.parent() : from;
        const QHash<QString, Qt::Key> named = {{u"Right"_s, Qt::Key_Right},
                                               {u"Left"_s, Qt::Key_Left},
                                               {u"Return"_s, Qt::Key_Return},
                                               {u"Backspace"_s, Qt::Key_Backspace}};
        // Enter is expected to open or close a folder, Backspace to move up one level, and Right
        // on an open folder to step into its first sub-folder.
        for (const QString &key : Keys.split(u' ')) {
            if (named.contains(key))
                QTest::keyClick(TreeView(), named[key]);
            else
                QTest::keyClicks(TreeView(), key);
        }
        QCOMPARE(PathOf(TreeView()->currentIndex()), Current);
        QCOMPARE(TreeView()->isExpanded(startFolder), StartOpen);
        QVERIFY(TreeView()->selectionModel()->isSelected(TreeView()->currentIndex()));
        // Enter on an entry opens it as in the list.
        if (!Current.endsWith(u'/')) {
            QTest::keyClick(TreeView(), Qt::Key_Return);
            QCOMPARE(FSeam->Texts(u"shell"_s).size(), 1);
        }
    }

    // The shown folder is written as in the captions, with "\" and a trailing "\", and is empty
    // for an entry at the top or when nothing is current.
    void ShownFolder_data()
    {
        QTest::addColumn<QString>("Current");
        QTest::addColumn<QString>("Folder");
        QTest::newRow("a folder") << u"img/icons"_s << u"img\\icons\\"_s;
        QTest::newRow("an entry in one") << u"img/icons/b.png"_s << u"img\\icons\\"_s;
        QTest::newRow("an entry at the top") << u"readme.txt"_s << QString();
        QTest::newRow("nothing current") << QString() << QString();
    }
    void ShownFolder()
    {
        // With the tree switched off there is no shown folder, whatever row was current in the
        // tree.
        QFETCH(QString, Current);
        QFETCH(QString, Folder);
        QVERIFY(OpenTree());
        if (!Current.isEmpty())
            TreeView()->setCurrentIndex(Row(Current));
        QCOMPARE(Browser()->ShownFolder(), Folder);
        Action("actView_FolderTree")->trigger();
        QCOMPARE(Browser()->ShownFolder(), QString());
    }

    // docs is selected as a folder, so its entry docs\guide.md appears in the selected captions
    // along with e.txt.
    void ReloadKeepsOpenFoldersAndSelection()
    {
        QVERIFY(OpenTree());
        TreeView()->expand(Row(u"img"_s));
        TreeView()->expand(Row(u"img/icons"_s));
        TreeView()->expand(Row(u"docs"_s));
        Select({u"docs"_s, u"img/icons/e.txt"_s});
        // Current elsewhere, so that the open folders are not just its way.
        TreeView()->selectionModel()->setCurrentIndex(Row(u"docs/guide.md"_s),
                                                      QItemSelectionModel::NoUpdate);
        const QStringList before = Shown();
        // Read again in another encoding: the rows are made anew.
        Action("actView_EncodingUtf8")->trigger();
        QCOMPARE(Shown(), before);
        QCOMPARE(Browser()->SelectedCaptions(),
                 QStringList({u"docs\\guide.md"_s, u"img\\icons\\e.txt"_s}));
        QCOMPARE(PathOf(TreeView()->currentIndex()), u"docs/guide.md"_s);
    }

    // Sizes are caption lengths: b\z.txt and b\y.txt 7 bytes each, B\c\w.txt 9, so b totals 23 and
    // a 7. Ascending, a comes before b, and z and y, both 7, stay in index order (z first) in both
    // directions. Folders lead within each level, and "b" and "B" form one folder.
    void SortsWithinEveryFolder()
    {
        QVERIFY(
            OpenTree({u"b\\z.txt"_s, u"b\\y.txt"_s, u"a\\x.txt"_s, u"c.txt"_s, u"B\\c\\w.txt"_s}));
        Action("actView_Details")->trigger();
        TreeView()->expandAll();
        Select({u"b/y.txt"_s});
        TreeView()->header()->sectionClicked(TEntryTreeModel::NameColumn);
        QCOMPARE(Shown(), QStringList({u"a/"_s, u"a/x.txt"_s, u"b/"_s, u"b/c/"_s, u"b/c/w.txt"_s,
                                       u"b/y.txt"_s, u"b/z.txt"_s, u"c.txt"_s}));
        QCOMPARE(Browser()->SelectedCaptions(), QStringList{u"b\\y.txt"_s});
        TreeView()->header()->sectionClicked(TEntryTreeModel::NameColumn);
        QCOMPARE(Shown(), QStringList({u"b/"_s, u"b/c/"_s, u"b/c/w.txt"_s, u"b/z.txt"_s,
                                       u"b/y.txt"_s, u"a/"_s, u"a/x.txt"_s, u"c.txt"_s}));
        // The selection and the open folders followed the rows.
        QCOMPARE(Browser()->SelectedCaptions(), QStringList{u"b\\y.txt"_s});
        // By size: folders by their total, entries by theirs, equal ones in index order.
        TreeView()->header()->sectionClicked(TEntryTreeModel::SizeColumn);
        QCOMPARE(Shown(), QStringList({u"a/"_s, u"a/x.txt"_s, u"b/"_s, u"b/c/"_s, u"b/c/w.txt"_s,
                                       u"b/z.txt"_s, u"b/y.txt"_s, u"c.txt"_s}));
        TreeView()->header()->sectionClicked(TEntryTreeModel::SizeColumn);
        QCOMPARE(Shown(), QStringList({u"b/"_s, u"b/c/"_s, u"b/c/w.txt"_s, u"b/z.txt"_s,
                                       u"b/y.txt"_s, u"a/"_s, u"a/x.txt"_s, u"c.txt"_s}));
        // In index order the folders still come by name (a, b), while entries follow the index (z
        // before y).
        Action("actView_IndexOrder")->trigger();
        QCOMPARE(Shown(), QStringList({u"a/"_s, u"a/x.txt"_s, u"b/"_s, u"b/c/"_s, u"b/c/w.txt"_s,
                                       u"b/z.txt"_s, u"b/y.txt"_s, u"c.txt"_s}));
        // In details a folder shows its size and how many entries it holds.
        const QModelIndex b = Row(u"b"_s);
        QCOMPARE(b.siblingAtColumn(TEntryTreeModel::SizeColumn).data().toString(),
                 QString::number(u"b\\z.txt"_s.size() * 2 + u"B\\c\\w.txt"_s.size()));
        // The count covers every entry below b, sub-folder included: z, y and w make 3.
        QCOMPARE(b.siblingAtColumn(TEntryTreeModel::OffsetColumn).data().toString(), u"3 件"_s);
    }
};

// Creates the application QTest needs and runs every private slot, with init and cleanup around
// each.
QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
