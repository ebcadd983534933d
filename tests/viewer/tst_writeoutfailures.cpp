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
        rlimit limit = FOld;
        limit.rlim_cur = Bytes;
        FSet = FSet && setrlimit(RLIMIT_FSIZE, &limit) == 0;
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
        const QString path = WriteEntries(FDir->path(), u"test.cmb"_s, Entries);
        return !path.isEmpty() && FWindow->OpenIndexFile(path);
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
        QList<TFakeDesktopSeam::TCall> result;
        for (const TFakeDesktopSeam::TCall &call : FSeam->Calls)
            if (call.Kind == u"warning"_s || call.Kind == u"message"_s)
                result << call;
        return result;
    }
    // The names a summary lists, one per line before the first ": ".
    static QStringList SummaryNames(const QString &Detail)
    {
        QStringList names;
        for (const QString &line : Detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            names << line.section(u": "_s, 0, 0);
        return names;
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

        const QStringList all{u"a.txt"_s, u"c.txt"_s, u"f.txt"_s};
        QTest::newRow("OK each time")
            << TChoices{} << QStringList{u"b.txt"_s, u"d.txt"_s, u"e.txt"_s} << QStringList{} << all
            << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the first")
            << TChoices{Collect} << QStringList{u"b.txt"_s} << QStringList{u"d.txt"_s, u"e.txt"_s}
            << all << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the second")
            << TChoices{Ok, Collect} << QStringList{u"b.txt"_s, u"d.txt"_s}
            << QStringList{u"e.txt"_s} << all
            << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
        QTest::newRow("collect at the last")
            << TChoices{Ok, Ok, Collect} << QStringList{u"b.txt"_s, u"d.txt"_s, u"e.txt"_s}
            << QStringList{} << all << u"3 件を %1 に書き出しました (3 件は書き出せませんでした)"_s;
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

        QStringList texts;
        for (const TFakeDesktopSeam::TCall &call : Boxes()) {
            QCOMPARE(call.Kind, u"warning"_s);
            QVERIFY(call.Choices);
            texts << call.Text;
        }
        QStringList expected;
        for (const QString &name : Shown)
            expected << NotWritten(name);
        QCOMPARE(texts, expected);

        const QStringList summaries = FSeam->Texts(u"summary"_s);
        if (Collected.isEmpty()) {
            QVERIFY(summaries.isEmpty());
        } else {
            // The headline counts them all, as the status bar does.
            QCOMPARE(
                summaries,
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
        constexpr int entries = 1200;
        QList<TFixtureEntry> all;
        QStringList blocked;
        for (int i = 0; i < entries; ++i) {
            const QString name = u"f%1.txt"_s.arg(i, 4, 10, QLatin1Char('0'));
            all.append({name, QByteArray(1500, char('a' + i % 26))});
            if (i % 10 == 7) {
                blocked << name;
                QVERIFY(QDir(Out()).mkdir(name));
                QVERIFY(WriteFile(Out() + u'/' + name + u"/keep"_s, "a folder in the way"));
            }
        }
        QVERIFY(Open(all));
        const auto fileCount = [this] {
            return qsizetype(QDir(Out()).entryList(QDir::Files).size());
        };
        FSeam->FailureAnswers = Answers;
        qsizetype mostStartedWhileOpen = 0;
        qsizetype atStop = -1;
        FSeam->OnFailure = [&](const TFailureBox &) {
            const qsizetype before = fileCount();
            // The user reads the box; a thread that went on would write meanwhile.
            QThread::msleep(15);
            mostStartedWhileOpen = qMax(mostStartedWhileOpen, fileCount() - before);
            if (Stops && FSeam->FailureAnswers.size() == 1)
                atStop = fileCount();
        };
        WriteOutAll();

        // At most the entry the other thread was writing when the box came up.
        QVERIFY2(mostStartedWhileOpen <= 1, qPrintable(QString::number(mostStartedWhileOpen)));
        QStringList told;
        for (const TFakeDesktopSeam::TCall &call : Boxes()) {
            QVERIFY2(call.Text.startsWith(u'「') && call.Text.contains(u"」は"_s),
                     qPrintable(call.Text));
            told << call.Text.section(u'「', 1).section(u'」', 0, 0);
        }
        QCOMPARE(told.size(), Answers.isEmpty() ? blocked.size() : Answers.size());
        const QStringList summaries = FSeam->Texts(u"summary"_s);
        if (!summaries.isEmpty())
            told << SummaryNames(FSeam->Calls.last().Detail);
        QStringList unique = told;
        unique.removeDuplicates();
        QCOMPARE(unique.size(), told.size());
        for (const QString &name : told)
            QVERIFY2(blocked.contains(name), qPrintable(name));
        if (!Stops)
            QCOMPARE(told.size(), blocked.size());
        else
            QVERIFY(fileCount() <= atStop + 1);

        const QRegularExpression failed(u"([0-9,]+) 件は(正常に)?書き出せませんでした"_s);
        const auto countIn = [&](const QString &Text) {
            return failed.match(Text).captured(1).remove(u',').toInt();
        };
        QCOMPARE(countIn(StatusMessage()), told.size());
        if (!summaries.isEmpty())
            QCOMPARE(countIn(summaries[0]), told.size());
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
            std::unique_ptr<TFileSizeLimit> limit;
            if (FileSizeLimit > 0) {
                limit = std::make_unique<TFileSizeLimit>(rlim_t(FileSizeLimit));
                QVERIFY(limit->IsSet());
            }
            WriteOutAll();
        }
        const QList<TFakeDesktopSeam::TCall> shown = Boxes();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown[0].Kind, Kind);
        QVERIFY2(shown[0].Detail.startsWith(Reason), qPrintable(shown[0].Detail));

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
        constexpr int entries = 20000;
        QList<TFixtureEntry> all;
        all.reserve(entries);
        for (int i = 0; i < entries; ++i)
            all.append({u"dir%1\\e%2.txt"_s.arg(i % 10).arg(i), "x"});
        const QString index = WriteEntries(FDir->path(), u"gone.cmb"_s, all);
        QVERIFY(QFile::remove(index + u".bin"_s));
        QVERIFY(FWindow->OpenIndexFile(index));
        FSeam->FailureAnswers = {Answer};
        WriteOutAll();

        QCOMPARE(Boxes().size(), 1);
        QVERIFY(Boxes()[0].Detail.startsWith(u"データファイルから読み取れません ("_s));
        if (Answer == Collect) {
            QCOMPARE(
                FSeam->Texts(u"summary"_s),
                QStringList{
                    u"20,000 件は正常に書き出せませんでした。先に表示した 1 件のほかは次のとおりです"_s});
            const QStringList lines = FSeam->Calls.last().Detail.split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), entries - 1);
            QVERIFY(lines.first().startsWith(u"dir1\\e1.txt: データファイルから読み取れません"_s));
            QVERIFY(lines.last().startsWith(u"dir9\\e19999.txt: "_s));
            QCOMPARE(StatusMessage(), u"20,000 件を %1 に書き出せませんでした"_s.arg(Out()));
        } else {
            // What was looked at before the stop is told, in the summary;
            // the status bar counts the same.
            const QStringList summaries = FSeam->Texts(u"summary"_s);
            const qsizetype told =
                1 + (summaries.isEmpty()
                         ? 0
                         : FSeam->Calls.last().Detail.split(QLatin1Char('\n')).size());
            QVERIFY(told < entries / 2);
            QCOMPARE(
                StatusMessage(),
                u"書き出しを中止しました (0 件を %1 に書き出しました、%2 件は書き出せませんでした)"_s
                    .arg(Out(), QLocale(QLocale::Japanese).toString(told)));
        }
        // No empty files for entries that could not be read.
        for (const QString &path : Tree(Out()))
            QVERIFY2(QFileInfo(Out() + QLatin1Char('/') + path).isDir(), qPrintable(path));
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
        bool within = false;
        for (const TFakeDesktopSeam::TReport &report : FSeam->Reports)
            within = within || (report.Items == 1 && report.Bytes > 1 && report.Bytes < (3 << 20));
        QVERIFY(within);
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
        const auto input = [&] {
            if (Click) {
                const QRect row = List()->visualRect(FWindow->EntryModel()->index(2));
                QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row.center());
            } else {
                QTest::keyClick(List(), Qt::Key_End);
            }
        };
        int during = -2;
        FSeam->OnReport = [&](qint64) {
            if (during == -2) {
                input();
                during = List()->currentIndex().row();
            }
        };
        List()->selectionModel()->select(FWindow->EntryModel()->index(0),
                                         QItemSelectionModel::ClearAndSelect |
                                             QItemSelectionModel::Rows);
        List()->selectionModel()->setCurrentIndex(FWindow->EntryModel()->index(0),
                                                  QItemSelectionModel::NoUpdate);
        FSeam->FolderAnswers << Out();
        Action("actFile_WriteOut")->trigger();
        QCOMPARE(during, 0);
        QCOMPARE(Tree(Out()), QStringList{u"a.txt"_s});
        input();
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
        const QStringList shell = FSeam->Texts(u"shell"_s);
        QCOMPARE(shell.size(), 1);
        const QString privateFolder = QFileInfo(shell[0]).absolutePath();
        QVERIFY(QFileInfo(privateFolder).isDir());

        bool closed = false;
        const auto closeNow = [&] {
            if (!std::exchange(closed, true)) {
                FWindow->close();
                QVERIFY(FWindow->Archive()); // still in use by the work
            }
        };
        if (When == u"box"_s)
            FSeam->OnFailure = [&](const TFailureBox &) { closeNow(); };
        else
            FSeam->OnReport = [&](qint64) { closeNow(); };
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
        QVERIFY(closed);
        // One box at most: the one the close came from.
        QCOMPARE(Boxes().size(), When == u"box"_s ? 1 : 0);
        QVERIFY(FSeam->Texts(u"summary"_s).isEmpty());
        QVERIFY(!Tree(Out()).contains(u"4.txt"_s));
        QTRY_VERIFY(!FWindow->isVisible());
        QVERIFY(!FWindow->Archive());
        QVERIFY(!QFileInfo::exists(privateFolder));
    }
};

QTEST_MAIN(TestWriteOutFailures)
#include "tst_writeoutfailures.moc"
