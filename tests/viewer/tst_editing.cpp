// Changing an archive in the window: each change shown at once, saved and
// read back from disk as exactly that change; the question before unsaved
// changes go; drops; the refusals of a save; a stopped save.
#include "cmbtestfiles.h"
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"
#include "twindowfixture.h"
#include "twzcmb.h"
#include "twzentryreader.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

using CmbTestFiles::ReadFile;
using CmbTestFiles::WriteFile;
using TContent = QList<QPair<QString, QByteArray>>;

// The entries of the archive on disk, each with its bytes.
TContent ReadBack(const QString &IndexFile)
{
    TwzCMB archive;
    archive.OpenIndex(IndexFile);
    TContent content;
    for (qsizetype i = 0; i < archive.Count(); ++i) {
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        content.append({archive.ItemName(i), archive.ExtractItem(bytes, archive.ItemName(i))
                                                 ? bytes.data()
                                                 : QByteArray("(unreadable)")});
    }
    return content;
}

QStringList NamesOf(const TContent &Content)
{
    QStringList names;
    for (const auto &entry : Content)
        names << entry.first;
    return names;
}

} // namespace

class TestEditing : public QObject, private TWindowFixture
{
    Q_OBJECT

    const TContent Three = {{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}, {u"c.txt"_s, "C"}};

    // A file outside the archive, to add or replace from.
    QString Source(const QString &Name, const QByteArray &Content)
    {
        const QString path = FDir->filePath(u"src/"_s + Name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFile(path, Content);
        return path;
    }
    void SelectOnly(const QList<int> &Rows)
    {
        List()->clearSelection();
        for (const int row : Rows)
            List()->selectionModel()->select(FWindow->EntryModel()->index(row),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
    }
    void Rename(int Row, const QString &Name)
    {
        FWindow->EntryModel()->setData(FWindow->EntryModel()->index(Row), Name);
        QCoreApplication::processEvents(); // the rename comes queued
    }
    void Drop(const QStringList &Paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : Paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(FWindow.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(FWindow.get(), &dropped);
    }
    // Makes one of the changes the rows below name, as the user would.
    void MakeChange(const QString &Change)
    {
        if (Change == u"add"_s) {
            FSeam->OpenFilesAnswers << QStringList{Source(u"new.txt"_s, "NEW")};
            Action("actEdit_Add")->trigger();
        } else if (Change == u"drop"_s) {
            Drop({Source(u"new.txt"_s, "NEW")});
        } else if (Change == u"folder"_s) {
            Source(u"dir/sub/x.txt"_s, "X");
            Source(u"dir/y.txt"_s, "Y");
            FSeam->FolderAnswers << FDir->filePath(u"src/dir"_s);
            Action("actEdit_AddFolder")->trigger();
        } else if (Change == u"add existing"_s) {
            FSeam->OpenFilesAnswers << QStringList{Source(u"B.TXT"_s, "NEW B")};
            Action("actEdit_Add")->trigger();
        } else if (Change == u"replace"_s) {
            SelectOnly({1});
            FSeam->OpenFileAnswers << Source(u"other.bin"_s, "REPLACED");
            Action("actEdit_Replace")->trigger();
        } else if (Change == u"delete"_s) {
            SelectOnly({2, 0});
            Action("actEdit_Delete")->trigger();
        } else if (Change == u"rename"_s) {
            Rename(1, u"sub\\renamed.txt"_s);
        }
    }
    QStringList Shown() const { return ShownNames(*FWindow->EntryModel()); }
    bool Starred() const { return FWindow->windowTitle().startsWith(u'*'); }

private slots:
    void init() { QVERIFY(SetUpWindow()); }
    void cleanup() { TearDownWindow(); }

    // Each change shows at once, marks the caption, and once saved the
    // archive on disk holds exactly it, also when opened again.
    void SavedChangeReadsBack_data()
    {
        QTest::addColumn<QString>("Change");
        QTest::addColumn<TContent>("Expected");
        QTest::newRow("add") << u"add"_s << (Three + TContent{{u"new.txt"_s, "NEW"}});
        QTest::newRow("add by drop") << u"drop"_s << (Three + TContent{{u"new.txt"_s, "NEW"}});
        QTest::newRow("add a folder")
            << u"folder"_s
            << (Three + TContent{{u"dir\\sub\\x.txt"_s, "X"}, {u"dir\\y.txt"_s, "Y"}});
        QTest::newRow("add over a name there")
            << u"add existing"_s
            << TContent{{u"a.txt"_s, "A"}, {u"b.txt"_s, "NEW B"}, {u"c.txt"_s, "C"}};
        QTest::newRow("replace") << u"replace"_s
                                 << TContent{{u"a.txt"_s, "A"},
                                             {u"b.txt"_s, "REPLACED"},
                                             {u"c.txt"_s, "C"}};
        QTest::newRow("delete two") << u"delete"_s << TContent{{u"b.txt"_s, "B"}};
        QTest::newRow("rename") << u"rename"_s
                                << TContent{{u"a.txt"_s, "A"},
                                            {u"sub\\renamed.txt"_s, "B"},
                                            {u"c.txt"_s, "C"}};
    }
    void SavedChangeReadsBack()
    {
        QFETCH(QString, Change);
        QFETCH(TContent, Expected);
        const QString path = Open(Three);
        QVERIFY(!path.isEmpty());
        QVERIFY(!Starred());
        QVERIFY(!Action("actFile_Save")->isEnabled());
        MakeChange(Change);
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        // Shown at once, nothing on disk changed yet.
        QCOMPARE(Shown(), NamesOf(Expected));
        QVERIFY(Starred());
        QCOMPARE(ReadBack(path), Three);

        QVERIFY(Action("actFile_Save")->isEnabled());
        Action("actFile_Save")->trigger();
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QCOMPARE(ReadBack(path), Expected);
        QCOMPARE(Shown(), NamesOf(Expected));
        QCOMPARE(FWindow->windowTitle(), path);
        // Read again from disk, not from what the window kept.
        NewWindow();
        QVERIFY(FWindow->OpenIndexFile(path));
        QCOMPARE(Shown(), NamesOf(Expected));
    }

    // 保存 saves and goes on, 保存しない goes on with nothing written,
    // キャンセル stays with the changes.
    void AsksBeforeChangesGo_data()
    {
        QTest::addColumn<bool>("Closing"); // else another index is opened
        QTest::addColumn<int>("Answer");
        for (const bool closing : {false, true}) {
            const char *way = closing ? "close" : "open another";
            QTest::addRow("%s, save", way) << closing << int(TSaveChoice::Save);
            QTest::addRow("%s, don't save", way) << closing << int(TSaveChoice::Discard);
            QTest::addRow("%s, cancel", way) << closing << int(TSaveChoice::Cancel);
        }
    }
    void AsksBeforeChangesGo()
    {
        QFETCH(bool, Closing);
        QFETCH(int, Answer);
        const auto choice = TSaveChoice(Answer);
        const QString path = Open(Three);
        const QString other = WriteArchive(FDir->path(), u"other.cmb"_s, {{u"x.txt"_s, "X"}});
        const QByteArray before = ReadFile(path);
        FWindow->show();
        SelectOnly({0});
        Action("actEdit_Delete")->trigger();
        FSeam->SaveAnswers << choice;
        if (Closing) {
            FWindow->close();
        } else {
            FSeam->OpenFileAnswers << other;
            Action("actFile_Open")->trigger();
        }
        QCOMPARE(FSeam->Texts(u"asksave"_s), QStringList{path + u" への変更を保存しますか?"_s});
        const bool goesOn = choice != TSaveChoice::Cancel;
        QCOMPARE(FWindow->isVisible(), !(Closing && goesOn));
        if (choice == TSaveChoice::Save)
            QCOMPARE(ReadBack(path), Three.mid(1));
        else
            QCOMPARE(ReadFile(path), before);
        if (!Closing)
            QCOMPARE(Shown(), goesOn ? QStringList{u"x.txt"_s} : NamesOf(Three.mid(1)));
        if (!goesOn)
            QVERIFY(Starred());
        // Nothing is asked when there is nothing unsaved.
        FSeam->Calls.clear();
        if (!Closing && goesOn) {
            FWindow->close();
            QVERIFY(FSeam->Texts(u"asksave"_s).isEmpty());
            QVERIFY(!FWindow->isVisible());
        }
    }

    // A single index onto a window with nothing unsaved opens it; with
    // changes, or with other files, whatever is dropped is added.
    void DropOpensOrAdds()
    {
        const QString path = Open(Three);
        const QString other = WriteArchive(FDir->path(), u"other.cmb"_s, {{u"x.txt"_s, "X"}});
        Drop({Source(u"new.txt"_s, "NEW")});
        QCOMPARE(Shown(), NamesOf(Three) << u"new.txt"_s);
        Drop({other});
        QCOMPARE(Shown(), NamesOf(Three) << u"new.txt"_s << u"other.cmb"_s);
        QVERIFY(FSeam->Texts(u"asksave"_s).isEmpty());
        Action("actFile_Save")->trigger();
        QVERIFY(!Starred());
        Drop({other});
        QCOMPARE(Shown(), QStringList{u"x.txt"_s});
        QCOMPARE(FWindow->windowTitle(), other);
        QCOMPARE(NamesOf(ReadBack(path)), NamesOf(Three) << u"new.txt"_s << u"other.cmb"_s);
    }

    // An archive changed on disk since it was opened is not saved into; a
    // new archive is offered, and the old one stays as the other program
    // left it.
    void ChangedOnDiskOffersSaveAs_data()
    {
        QTest::addColumn<bool>("Accept");
        QTest::newRow("save as") << true;
        QTest::newRow("cancel") << false;
    }
    void ChangedOnDiskOffersSaveAs()
    {
        QFETCH(bool, Accept);
        const QString path = Open(Three.mid(0, 2));
        SelectOnly({0});
        Action("actEdit_Delete")->trigger();
        // Another program adds an entry meanwhile.
        WriteArchive(FDir->path(), u"test.cmb"_s, Three);
        const QByteArray theirs = ReadFile(path);
        const QString copy = FDir->filePath(u"copy.cmb"_s);
        FSeam->ConfirmAnswers << Accept;
        FSeam->SaveFileAnswers << copy;
        Action("actFile_Save")->trigger();
        const QStringList asked = FSeam->Texts(u"confirm"_s);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(path), qPrintable(asked[0]));
        QCOMPARE(ReadFile(path), theirs);
        if (Accept) {
            QCOMPARE(ReadBack(copy), TContent({{u"b.txt"_s, "B"}}));
            QVERIFY(QFileInfo::exists(FDir->filePath(u"copy.bin"_s)));
            QCOMPARE(FWindow->windowTitle(), copy);
        } else {
            QVERIFY(!QFileInfo::exists(copy));
            QVERIFY(Starred());
        }
        QVERIFY(FSeam->Errors().isEmpty());
    }

    // A save stopped at once leaves index and data file as they were and
    // keeps the changes; the next save is not stopped by it.
    void StoppedSaveLeavesTheArchive()
    {
        const QString path = Open(Three);
        const QString data = path + u".bin"_s;
        const QByteArray index = ReadFile(path);
        const QByteArray bytes = ReadFile(data);
        FSeam->OpenFilesAnswers << QStringList{Source(u"new.txt"_s, QByteArray(1 << 20, 'n'))};
        Action("actEdit_Add")->trigger();
        FSeam->Calls.clear();
        FSeam->CancelAfterItems = 0;
        Action("actFile_Save")->trigger();
        QCOMPARE(FSeam->Texts(u"progress"_s).size(), 1);
        QCOMPARE(ReadFile(path), index);
        QCOMPARE(ReadFile(data), bytes);
        QVERIFY(Starred());
        QCOMPARE(FSeam->Texts(u"message"_s).size(), 1);
        QVERIFY(FSeam->Errors().isEmpty());

        FSeam->CancelAfterItems = -1;
        Action("actFile_Save")->trigger();
        QVERIFY(!Starred());
        QCOMPARE(ReadBack(path).last().second, QByteArray(1 << 20, 'n'));
    }

    // An add stopped at once adds nothing and says so; the next one adds.
    void StoppedAddLeavesTheArchive()
    {
        const QString path = Open(Three);
        Source(u"dir/sub/x.txt"_s, "X");
        Source(u"dir/y.txt"_s, "Y");
        // The archive's read runs through; the add itself is stopped.
        FSeam->UncancelledProgresses = 1;
        FSeam->CancelAfterItems = 0;
        FSeam->FolderAnswers << FDir->filePath(u"src/dir"_s);
        Action("actEdit_AddFolder")->trigger();
        QCOMPARE(FSeam->Texts(u"message"_s),
                 QStringList{u"追加を中止しました。何も追加していません。"_s});
        QCOMPARE(Shown(), NamesOf(Three));
        QVERIFY(!Starred());
        QVERIFY(!Action("actFile_Save")->isEnabled());

        FSeam->CancelAfterItems = -1;
        FSeam->FolderAnswers << FDir->filePath(u"src/dir"_s);
        Action("actEdit_AddFolder")->trigger();
        const QStringList added{u"dir\\sub\\x.txt"_s, u"dir\\y.txt"_s};
        QCOMPARE(Shown(), NamesOf(Three) + added);
        QVERIFY(Starred());
        QVERIFY(FSeam->Errors().isEmpty());
        QCOMPARE(ReadBack(path), Three);
    }

    // The first change reads the archive on a thread, with progress; stopped
    // at once, the change is not made (an add says so) and the next one is.
    void StoppedReadChangesNothing_data()
    {
        QTest::addColumn<QString>("Change");
        QTest::addColumn<QStringList>("Messages");
        QTest::newRow("add") << u"add"_s
                             << QStringList{u"追加を中止しました。何も追加していません。"_s};
        QTest::newRow("add a folder")
            << u"folder"_s << QStringList{u"追加を中止しました。何も追加していません。"_s};
        QTest::newRow("replace") << u"replace"_s << QStringList{};
        QTest::newRow("delete two") << u"delete"_s << QStringList{};
        QTest::newRow("rename") << u"rename"_s << QStringList{};
    }
    void StoppedReadChangesNothing()
    {
        QFETCH(QString, Change);
        QFETCH(QStringList, Messages);
        const QString path = Open(Three);
        FSeam->CancelAfterItems = 0;
        MakeChange(Change);
        QCOMPARE(FSeam->Labels, QStringList{u"アーカイブを読み込んでいます..."_s});
        QCOMPARE(FSeam->CurrentItems, QStringList{path});
        QCOMPARE(FSeam->Texts(u"message"_s), Messages);
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QCOMPARE(Shown(), NamesOf(Three));
        QVERIFY(!Starred());
        QVERIFY(!Action("actFile_Save")->isEnabled());

        FSeam->CancelAfterItems = -1;
        MakeChange(Change);
        QVERIFY2(FSeam->Errors().isEmpty(), qPrintable(FSeam->Errors().join(u'\n')));
        QVERIFY(Shown() != NamesOf(Three) || Change == u"replace"_s);
        QVERIFY(Starred());
    }

    // Entries that cannot be read are left out only with consent, and the
    // question lists them.
    void UnreadableEntriesNeedConsent_data()
    {
        QTest::addColumn<bool>("Consent");
        QTest::newRow("leave out") << true;
        QTest::newRow("cancel") << false;
    }
    void UnreadableEntriesNeedConsent()
    {
        QFETCH(bool, Consent);
        const QString path =
            WriteEntries(FDir->path(), u"test.cmb"_s,
                         {{u"a.txt"_s, "A"}, {u"broken.txt"_s, "X", false}, {u"b.txt"_s, "B"}});
        QVERIFY(FWindow->OpenIndexFile(path));
        const QByteArray index = ReadFile(path);
        Drop({Source(u"new.txt"_s, "NEW")});
        FSeam->ConfirmAnswers << Consent;
        Action("actFile_Save")->trigger();
        const QList<TFakeDesktopSeam::TCall> &calls = FSeam->Calls;
        const auto asked = std::find_if(calls.cbegin(), calls.cend(),
                                        [](const auto &Call) { return Call.Kind == u"confirm"_s; });
        QVERIFY(asked != calls.cend());
        QCOMPARE(asked->Detail, u"broken.txt"_s);
        QVERIFY(FSeam->Errors().isEmpty());
        if (Consent) {
            QCOMPARE(ReadBack(path),
                     TContent({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}, {u"new.txt"_s, "NEW"}}));
            QVERIFY(!Starred());
        } else {
            QCOMPARE(ReadFile(path), index);
            QVERIFY(Starred());
        }
    }

    // 新規作成: an empty archive that files are added to; its first save
    // asks where, and writes the index and a data file named after it.
    void NewArchiveIsSavedAs()
    {
        Open(Three);
        Action("actFile_New")->trigger();
        QVERIFY(Shown().isEmpty());
        QCOMPARE(FWindow->windowTitle(), u"無題"_s);
        FSeam->OpenFilesAnswers << QStringList{Source(u"new.txt"_s, "NEW")};
        Action("actEdit_Add")->trigger();
        QCOMPARE(FWindow->windowTitle(), u"*無題"_s);
        FSeam->SaveFileAnswers << FDir->filePath(u"made"_s);
        Action("actFile_Save")->trigger();
        QCOMPARE(FSeam->Texts(u"savefile"_s).size(), 1);
        const QString made = FDir->filePath(u"made.cmb"_s);
        QCOMPARE(ReadBack(made), TContent({{u"new.txt"_s, "NEW"}}));
        QVERIFY(QFileInfo::exists(FDir->filePath(u"made.bin"_s)));
        QCOMPARE(FWindow->windowTitle(), made);
    }

    // A new index beside the open one must not take its data file's name:
    // the open archive would be left with bytes that are not its own.
    void SaveAsKeepsTheOpenArchive()
    {
        const QString path = Open(Three);
        SelectOnly({0});
        Action("actEdit_Delete")->trigger();
        // "test.cmb.cmb" goes with "test.cmb.bin", the open archive's data file.
        FSeam->SaveFileAnswers << FDir->filePath(u"test.cmb.cmb"_s);
        Action("actFile_SaveAs")->trigger();
        QCOMPARE(FSeam->Errors().size(), 1);
        QVERIFY2(FSeam->Errors()[0].contains(path + u".bin"_s), qPrintable(FSeam->Errors()[0]));
        QCOMPARE(ReadBack(path), Three);
        QVERIFY(!QFileInfo::exists(FDir->filePath(u"test.cmb.cmb"_s)));
        QVERIFY(Starred());
    }

    // Until saved, an added entry's bytes are its file's: the preview and
    // an application read them there, and a write-out, which reads the data
    // file, refuses it rather than write anything else.
    void UnsavedEntryReadsItsOwnFile()
    {
        Open(Three);
        SelectOnly({1});
        const QString file = Source(u"new.bin"_s, "REPLACED");
        FSeam->OpenFileAnswers << file;
        Action("actEdit_Replace")->trigger();
        TwzEntryRange range = TwzEntryReader::Range(*FWindow->Archive(), 1);
        QCOMPARE(range.DataFileName, file);
        QCOMPARE(range.Offset, 0);
        QCOMPARE(range.Size, 8);
        range = TwzEntryReader::Range(*FWindow->Archive(), 0);
        QCOMPARE(range.Size, 1);

        // Opened with its application: a copy of the new bytes, under the entry's name.
        SelectOnly({1});
        Action("actFile_AppOpen")->trigger();
        const QStringList shell = FSeam->Texts(u"shell"_s);
        QCOMPARE(shell.size(), 1);
        QCOMPARE(QFileInfo(shell[0]).fileName(), u"b.txt"_s);
        QCOMPARE(ReadFile(shell[0]), QByteArray("REPLACED"));
        QCOMPARE(ReadFile(file), QByteArray("REPLACED"));

        const QString out = FDir->filePath(u"out"_s);
        QVERIFY(QDir().mkdir(out));
        FSeam->FolderAnswers << out;
        SelectOnly({0, 1});
        Action("actFile_WriteOut")->trigger();
        const QStringList warnings = FSeam->Texts(u"warning"_s);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].endsWith(u"\nb.txt"_s), qPrintable(warnings[0]));
        QVERIFY(QDir(out).isEmpty());
    }

    // A name the archive cannot take is refused at the edit, with why.
    void RefusedRenames_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::newRow("not in the index's encoding") << u"\U0001F600.txt"_s;
        QTest::newRow("leads out") << u"..\\x.txt"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("another entry's") << u"C.TXT"_s;
    }
    void RefusedRenames()
    {
        QFETCH(QString, Name);
        const QString path = Open(Three);
        Rename(1, Name);
        const QStringList errors = FSeam->Errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(u"b.txt"_s) && errors[0].count(u'\n') >= 1,
                 qPrintable(errors[0]));
        QCOMPARE(Shown(), NamesOf(Three));
        QVERIFY(!Starred());
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
