// How a write-out tells of what it did: the failure box with its reason and
// its choices, the summary of gathered failures, the status bar after the
// work, and a close while the work runs.
#include "cmbtestfiles.h"
#include "tentrylistmodel.h"
#include "tfakedesktopseam.h"
#include "tfrmmain.h"
#include "tviewerfixture.h"
#include "twindowfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <utility>

using namespace Qt::StringLiterals;

using CmbTestFiles::ReadFile;
using CmbTestFiles::Tree;
using CmbTestFiles::WriteFile;

Q_DECLARE_METATYPE(TFailureChoice)

namespace {

using TChoices = QList<TFailureChoice>;
constexpr TFailureChoice Ok = TFailureChoice::Ok;
constexpr TFailureChoice Collect = TFailureChoice::CollectRest;
constexpr TFailureChoice Stop = TFailureChoice::Stop;

QString NotWritten(const QString &Name)
{
    return u"「%1」は正常に書き出せませんでした"_s.arg(Name);
}

// A file size limit for the test's own process; files beyond it fail to
// write with EFBIG rather than a signal.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        FSet = getrlimit(RLIMIT_FSIZE, &FOld) == 0;
        rlimit Limit = FOld;
        Limit.rlim_cur = Bytes;
        FSet = FSet && setrlimit(RLIMIT_FSIZE, &Limit) == 0;
    }
    ~TFileSizeLimit()
    {
        if (FSet)
            setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    bool IsSet() const { return FSet; }

private:
    rlimit FOld{};
    bool FSet = false;
    void (*FOldHandler)(int) = nullptr;
};

} // namespace

class TestWriteOutFailures : public QObject, private TWindowFixture
{
    Q_OBJECT

private:
    QString Out() const { return FDir->filePath(u"out"_s); }

    bool Open(const QList<TFixtureEntry> &Entries)
    {
        const QString Path = WriteEntries(FDir->path(), u"test.cmb"_s, Entries);
        return !Path.isEmpty() && FWindow->OpenIndexFile(Path);
    }
    void WriteOutAll()
    {
        Action("actSelectAll")->trigger();
        FSeam->FolderAnswers << Out();
        Action("actFile_WriteOut")->trigger();
    }
    QString StatusMessage() const
    {
        return FWindow->findChild<QStatusBar *>(u"sbMain"_s)->currentMessage();
    }
    // The failure boxes in the order shown, warnings and messages alike.
    QList<TFakeDesktopSeam::TCall> Boxes() const
    {
        QList<TFakeDesktopSeam::TCall> Result;
        for (const TFakeDesktopSeam::TCall &Call : FSeam->Calls)
            if (Call.Kind == u"warning"_s || Call.Kind == u"message"_s)
                Result << Call;
        return Result;
    }
    // The names a summary lists, one per line before the first ": ".
    static QStringList SummaryNames(const QString &Detail)
    {
        QStringList Names;
        for (const QString &Line : Detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Names << Line.section(u": "_s, 0, 0);
        return Names;
    }

private slots:
    void init()
    {
        QVERIFY(SetUpWindow());
        QVERIFY(QDir(FDir->path()).mkdir(u"out"_s));
    }
    void cleanup() { TearDownWindow(); }

    // Each box offers the choices; OK goes on to the next box, collecting
    // gathers the rest into one summary, stopping ends the write-out with
    // the entries before it written and none after.
    void FailureBoxChoices_data()
    {
        QTest::addColumn<TChoices>("Answers");
        QTest::addColumn<QStringList>("Shown");     // names in the boxes, in order
        QTest::addColumn<QStringList>("Collected"); // names in the summary; none: no summary
        QTest::addColumn<QStringList>("Written");
        QTest::addColumn<QString>("Status");

        const QStringList All{u"a.txt"_s, u"c.txt"_s, u"f.txt"_s};
        QTest::newRow("OK each time")
            << TChoices{} << QStringList{u"b.txt"_s, u"d.txt"_s, u"e.txt"_s} << QStringList{} << All
            << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the first")
            << TChoices{Collect} << QStringList{u"b.txt"_s} << QStringList{u"d.txt"_s, u"e.txt"_s}
            << All << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the second")
            << TChoices{Ok, Collect} << QStringList{u"b.txt"_s, u"d.txt"_s}
            << QStringList{u"e.txt"_s} << All
            << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the last")
            << TChoices{Ok, Ok, Collect} << QStringList{u"b.txt"_s, u"d.txt"_s, u"e.txt"_s}
            << QStringList{} << All << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("stop at the first")
            << TChoices{Stop} << QStringList{u"b.txt"_s} << QStringList{} << QStringList{u"a.txt"_s}
            << u"書き出しを中止しました (1 件を %1 に書き出しました、1 件は書き出せませんでした)"_s;
        QTest::newRow("stop at the second")
            << TChoices{Ok, Stop} << QStringList{u"b.txt"_s, u"d.txt"_s} << QStringList{}
            << QStringList{u"a.txt"_s, u"c.txt"_s}
            << u"書き出しを中止しました (2 件を %1 に書き出しました、2 件は書き出せませんでした)"_s;
    }
    void FailureBoxChoices()
    {
        QFETCH(TChoices, Answers);
        QFETCH(QStringList, Shown);
        QFETCH(QStringList, Collected);
        QFETCH(QStringList, Written);
        QFETCH(QString, Status);
        QVERIFY(Open({{u"a.txt"_s, "A"},
                      {u"b.txt"_s, "B", false},
                      {u"c.txt"_s, "C"},
                      {u"d.txt"_s, "D", false},
                      {u"e.txt"_s, "E", false},
                      {u"f.txt"_s, "F"}}));
        FSeam->FailureAnswers = Answers;
        WriteOutAll();

        QStringList Texts;
        for (const TFakeDesktopSeam::TCall &Call : Boxes()) {
            QCOMPARE(Call.Kind, u"warning"_s);
            QVERIFY(Call.Choices);
            Texts << Call.Text;
        }
        QStringList Expected;
        for (const QString &Name : Shown)
            Expected << NotWritten(Name);
        QCOMPARE(Texts, Expected);

        const QStringList Summaries = FSeam->Texts(u"summary"_s);
        if (Collected.isEmpty()) {
            QVERIFY(Summaries.isEmpty());
        } else {
            // The headline counts them all, as the status bar does.
            QCOMPARE(
                Summaries,
                QStringList{
                    u"%1 件は正常に書き出せませんでした。先に表示した %2 件のほかは次のとおりです"_s
                        .arg(Shown.size() + Collected.size())
                        .arg(Shown.size())});
            QCOMPARE(SummaryNames(FSeam->Calls.last().Detail), Collected);
        }
        QCOMPARE(Tree(Out()), Written);
        QCOMPARE(StatusMessage(), Status.arg(Out()));
        QVERIFY(FSeam->Errors().isEmpty());
    }

    // Many entries, written by two threads, every tenth blocked by a folder
    // of its name: each failure is told once, in a box or in the summary,
    // and the status bar counts the same; while a box is open no entry
    // starts (the one a thread is writing may finish), and after 中止
    // nothing starts at all.
    void FailuresOnBothThreads_data()
    {
        QTest::addColumn<TChoices>("Answers");
        QTest::addColumn<bool>("Stops");
        QTest::newRow("OK each time") << TChoices{} << false;
        QTest::newRow("collect at the first") << TChoices{Collect} << false;
        QTest::newRow("collect at the third") << TChoices{Ok, Ok, Collect} << false;
        QTest::newRow("stop at the first") << TChoices{Stop} << true;
        QTest::newRow("stop at the fourth") << TChoices{Ok, Ok, Ok, Stop} << true;
    }
    void FailuresOnBothThreads()
    {
        QFETCH(TChoices, Answers);
        QFETCH(bool, Stops);
        constexpr int Entries = 1200;
        QList<TFixtureEntry> All;
        QStringList Blocked;
        for (int i = 0; i < Entries; ++i) {
            const QString Name = u"f%1.txt"_s.arg(i, 4, 10, QLatin1Char('0'));
            All.append({Name, QByteArray(1500, char('a' + i % 26))});
            if (i % 10 == 7) {
                Blocked << Name;
                QVERIFY(QDir(Out()).mkdir(Name));
                QVERIFY(WriteFile(Out() + u'/' + Name + u"/keep"_s, "a folder in the way"));
            }
        }
        QVERIFY(Open(All));
        const auto Files = [this] { return qsizetype(QDir(Out()).entryList(QDir::Files).size()); };
        FSeam->FailureAnswers = Answers;
        qsizetype MostStartedWhileOpen = 0;
        qsizetype AtStop = -1;
        FSeam->OnFailure = [&](const TFailureBox &) {
            const qsizetype Before = Files();
            // The user reads the box; a thread that went on would write meanwhile.
            QThread::msleep(15);
            MostStartedWhileOpen = qMax(MostStartedWhileOpen, Files() - Before);
            if (Stops && FSeam->FailureAnswers.size() == 1)
                AtStop = Files();
        };
        WriteOutAll();

        // At most the entry the other thread was writing when the box came up.
        QVERIFY2(MostStartedWhileOpen <= 1, qPrintable(QString::number(MostStartedWhileOpen)));
        QStringList Told;
        for (const TFakeDesktopSeam::TCall &Call : Boxes()) {
            QVERIFY2(Call.Text.startsWith(u'「') && Call.Text.contains(u"」は"_s),
                     qPrintable(Call.Text));
            Told << Call.Text.section(u'「', 1).section(u'」', 0, 0);
        }
        QCOMPARE(Told.size(), Answers.isEmpty() ? Blocked.size() : Answers.size());
        const QStringList Summaries = FSeam->Texts(u"summary"_s);
        if (!Summaries.isEmpty())
            Told << SummaryNames(FSeam->Calls.last().Detail);
        QStringList Unique = Told;
        Unique.removeDuplicates();
        QCOMPARE(Unique.size(), Told.size());
        for (const QString &Name : Told)
            QVERIFY2(Blocked.contains(Name), qPrintable(Name));
        if (!Stops)
            QCOMPARE(Told.size(), Blocked.size());
        else
            QVERIFY(Files() <= AtStop + 1);

        const QRegularExpression Failed(u"([0-9,]+) 件は(正常に)?書き出せませんでした"_s);
        const auto CountIn = [&](const QString &Text) {
            return Failed.match(Text).captured(1).remove(u',').toInt();
        };
        QCOMPARE(CountIn(StatusMessage()), Told.size());
        if (!Summaries.isEmpty())
            QCOMPARE(CountIn(Summaries[0]), Told.size());
        QCOMPARE(StatusMessage().startsWith(u"書き出しを中止しました"_s), Stops);
    }

    // The box says why, in the box's detail; a summary line says the same.
    void DetailCarriesTheReason_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<bool>("Readable");
        QTest::addColumn<QString>("Blocker"); // a file made at this path in the folder
        QTest::addColumn<QString>("Kind");
        QTest::addColumn<QString>("Reason");       // how the detail starts
        QTest::addColumn<qint64>("FileSizeLimit"); // 0: none
        QTest::newRow("beyond the data file")
            << u"x.txt"_s << false << QString() << u"warning"_s
            << u"データファイルから読み取れません (エントリがデータファイルの終わりを越えています)"_s
            << qint64(0);
        QTest::newRow("unsafe name")
            << u"..\\x.txt"_s << true << QString() << u"warning"_s
            << u"書き出し先の外を指すか、使えない文字を含む名前です"_s << qint64(0);
        QTest::newRow("folder not creatable") << u"sub\\x.txt"_s << true << u"sub"_s << u"message"_s
                                              << u"フォルダを作成できません (sub: "_s << qint64(0);
        QTest::newRow("file too large")
            << u"x.txt"_s << true << QString() << u"warning"_s
            << u"書き込めません (%1)"_s.arg(QString::fromLocal8Bit(strerror(EFBIG)))
            << qint64(4096);
    }
    void DetailCarriesTheReason()
    {
        QFETCH(QString, Name);
        QFETCH(bool, Readable);
        QFETCH(QString, Blocker);
        QFETCH(QString, Kind);
        QFETCH(QString, Reason);
        QFETCH(qint64, FileSizeLimit);
        QVERIFY(Open({{Name, QByteArray(8192, 'x'), Readable}, {u"later"_s, "L", false}}));
        if (!Blocker.isEmpty())
            QVERIFY(WriteFile(Out() + QLatin1Char('/') + Blocker, "in the way"));
        FSeam->FailureAnswers = {Collect};
        {
            std::unique_ptr<TFileSizeLimit> Limit;
            if (FileSizeLimit > 0) {
                Limit = std::make_unique<TFileSizeLimit>(rlim_t(FileSizeLimit));
                QVERIFY(Limit->IsSet());
            }
            WriteOutAll();
        }
        const QList<TFakeDesktopSeam::TCall> Shown = Boxes();
        QVERIFY(!Shown.isEmpty());
        QCOMPARE(Shown[0].Kind, Kind);
        QVERIFY2(Shown[0].Detail.startsWith(Reason), qPrintable(Shown[0].Detail));

        // Collected after the first box: the same in one line of the summary.
        QCOMPARE(FSeam->Texts(u"summary"_s).size(), 1);
        QCOMPARE(
            FSeam->Calls.last().Detail,
            u"later: データファイルから読み取れません (エントリがデータファイルの終わりを越えています)"_s);
    }

    // Twenty thousand entries whose data file is missing: the first box
    // offers the way out, and there is no second.
    void MissingDataFileIsNoTrap_data()
    {
        QTest::addColumn<TFailureChoice>("Answer");
        QTest::newRow("collect") << Collect;
        QTest::newRow("stop") << Stop;
    }
    void MissingDataFileIsNoTrap()
    {
        QFETCH(TFailureChoice, Answer);
        constexpr int Entries = 20000;
        QList<TFixtureEntry> All;
        All.reserve(Entries);
        for (int i = 0; i < Entries; ++i)
            All.append({u"dir%1\\e%2.txt"_s.arg(i % 10).arg(i), "x"});
        const QString Index = WriteEntries(FDir->path(), u"gone.cmb"_s, All);
        QVERIFY(QFile::remove(Index + u".bin"_s));
        QVERIFY(FWindow->OpenIndexFile(Index));
        FSeam->FailureAnswers = {Answer};
        WriteOutAll();

        QCOMPARE(Boxes().size(), 1);
        QVERIFY(Boxes()[0].Detail.startsWith(u"データファイルから読み取れません ("_s));
        if (Answer == Collect) {
            QCOMPARE(
                FSeam->Texts(u"summary"_s),
                QStringList{
                    u"20,000 件は正常に書き出せませんでした。先に表示した 1 件のほかは次のとおりです"_s});
            const QStringList Lines = FSeam->Calls.last().Detail.split(QLatin1Char('\n'));
            QCOMPARE(Lines.size(), Entries - 1);
            QVERIFY(Lines.first().startsWith(u"dir1\\e1.txt: データファイルから読み取れません"_s));
            QVERIFY(Lines.last().startsWith(u"dir9\\e19999.txt: "_s));
            QCOMPARE(StatusMessage(), u"20,000 件を %1 に書き出せませんでした"_s.arg(Out()));
        } else {
            // What was looked at before the stop is told, in the summary;
            // the status bar counts the same.
            const QStringList Summaries = FSeam->Texts(u"summary"_s);
            const qsizetype Told =
                1 + (Summaries.isEmpty()
                         ? 0
                         : FSeam->Calls.last().Detail.split(QLatin1Char('\n')).size());
            QVERIFY(Told < Entries / 2);
            QCOMPARE(
                StatusMessage(),
                u"書き出しを中止しました (0 件を %1 に書き出しました、%2 件は書き出せませんでした)"_s
                    .arg(Out(), QLocale(QLocale::Japanese).toString(Told)));
        }
        // No empty files for entries that could not be read.
        for (const QString &Path : Tree(Out()))
            QVERIFY2(QFileInfo(Out() + QLatin1Char('/') + Path).isDir(), qPrintable(Path));
    }

    // The progress knows the bytes in all, so that a large entry moves it,
    // and names the entry the work waits for.
    void ProgressCountsBytesAndNamesTheEntry()
    {
        QVERIFY(Open(
            {{u"a.txt"_s, "A"}, {u"big.bin"_s, QByteArray(3 << 20, 'b')}, {u"c.txt"_s, "CC"}}));
        WriteOutAll();
        QCOMPARE(FSeam->ByteCount, qint64(1 + (3 << 20) + 2));
        QVERIFY2(FSeam->CurrentItems.contains(u"big.bin"_s),
                 qPrintable(FSeam->CurrentItems.join(u',')));
        // Bytes of the large entry were reported before it was done.
        bool Within = false;
        for (const TFakeDesktopSeam::TReport &Report : FSeam->Reports)
            Within = Within || (Report.Items == 1 && Report.Bytes > 1 && Report.Bytes < (3 << 20));
        QVERIFY(Within);
    }

    // Everything written: a short line in the status bar, no box. It gives
    // way to the selection once that changes.
    void StatusBarAfterFullSuccess()
    {
        QVERIFY(Open({{u"a.txt"_s, "A"}, {u"sub\\b.txt"_s, "B"}, {u"c.txt"_s, "C"}}));
        WriteOutAll();
        QCOMPARE(FSeam->Calls.size(), 2); // the folder browser and the progress
        QCOMPARE(StatusMessage(), u"3 件を %1 に書き出しました"_s.arg(Out()));
        List()->clearSelection();
        QVERIFY(StatusMessage().isEmpty());
    }

    // While the work runs the window takes no input (the progress dialog
    // and the boxes do); afterwards it does again.
    void InputWaitsForTheWork_data()
    {
        QTest::addColumn<bool>("Click"); // false: a key
        QTest::newRow("key") << false;
        QTest::newRow("click") << true;
    }
    void InputWaitsForTheWork()
    {
        QFETCH(bool, Click);
        QVERIFY(Open({{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}, {u"c.txt"_s, "C"}}));
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
        List()->setFocus();
        const auto Input = [&] {
            if (Click) {
                const QRect Row = List()->visualRect(FWindow->EntryModel()->index(2));
                QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, Row.center());
            } else {
                QTest::keyClick(List(), Qt::Key_End);
            }
        };
        int During = -2;
        FSeam->OnReport = [&](qint64) {
            if (During == -2) {
                Input();
                During = List()->currentIndex().row();
            }
        };
        List()->selectionModel()->select(FWindow->EntryModel()->index(0),
                                         QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
        List()->selectionModel()->setCurrentIndex(FWindow->EntryModel()->index(0),
                                                  QItemSelectionModel::NoUpdate);
        FSeam->FolderAnswers << Out();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(During, 0);
        QCOMPARE(Tree(Out()), QStringList{u"a.txt"_s});
        Input();
        QCOMPARE(List()->currentIndex().row(), 2);
    }

    // A close while the work runs stops it and closes the window; the
    // private folder of temporary copies goes as on any close.
    void CloseDuringTheWork_data()
    {
        QTest::addColumn<QString>("When");
        QTest::newRow("while writing out") << u"progress"_s;
        QTest::newRow("from a failure box") << u"box"_s;
        QTest::newRow("while making a temporary copy") << u"copy"_s;
    }
    void CloseDuringTheWork()
    {
        QFETCH(QString, When);
        QVERIFY(Open({{u"1.txt"_s, "1"},
                      {u"2.txt"_s, "2", false},
                      {u"3.txt"_s, "3", false},
                      {u"4.txt"_s, QByteArray(3 << 20, 'z')}}));
        FWindow->show();
        // A temporary copy first, so that there is a private folder.
        List()->selectionModel()->select(FWindow->EntryModel()->index(0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Action("actFile_AppOpen")->trigger();
        const QStringList Shell = FSeam->Texts(u"shell"_s);
        QCOMPARE(Shell.size(), 1);
        const QString Private = QFileInfo(Shell[0]).absolutePath();
        QVERIFY(QFileInfo(Private).isDir());

        bool Closed = false;
        const auto CloseNow = [&] {
            if (!std::exchange(Closed, true)) {
                FWindow->close();
                QVERIFY(FWindow->Archive()); // still in use by the work
            }
        };
        if (When == u"box"_s)
            FSeam->OnFailure = [&](const TFailureBox &) { CloseNow(); };
        else
            FSeam->OnReport = [&](qint64) { CloseNow(); };
        if (When == u"copy"_s) {
            List()->clearSelection();
            List()->selectionModel()->select(FWindow->EntryModel()->index(3),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
            Action("actFile_AppOpen")->trigger();
            QCOMPARE(FSeam->Texts(u"shell"_s).size(), 1); // not handed on
        } else {
            WriteOutAll();
        }
        QVERIFY(Closed);
        // One box at most: the one the close came from.
        QCOMPARE(Boxes().size(), When == u"box"_s ? 1 : 0);
        QVERIFY(FSeam->Texts(u"summary"_s).isEmpty());
        QVERIFY(!Tree(Out()).contains(u"4.txt"_s));
        QTRY_VERIFY(!FWindow->isVisible());
        QVERIFY(!FWindow->Archive());
        QVERIFY(!QFileInfo::exists(Private));
    }
};

QTEST_MAIN(TestWriteOutFailures)
#include "tst_writeoutfailures.moc"
