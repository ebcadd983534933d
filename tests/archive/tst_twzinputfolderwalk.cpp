#include "cmbhandles.h"
#include "twzinputfolderwalk.h"
#include "twzinputwalker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The walk on two threads must find what one thread walking the names in
// order finds, in the same order, whoever walked which folder.
class TstTwzInputFolderWalk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void SameAsOneThread_data();
    void SameAsOneThread();
    void DeepTreeWithFewHandles_data();
    void DeepTreeWithFewHandles();
    void StopEndsBothThreads();
    void GivenPaths();

private:
    void MakeFile(const QByteArray &Path, qsizetype Size);
    TwzInputFolderWalk::TwzFound Walk(const TwzInputFolderWalk::TwzSettings &Settings);
    TwzInputFolderWalk::TwzSettings Settings() const;

    QTemporaryDir *FDir = nullptr;
    int FRoot = -1;
};

namespace {

using CmbHandles::OpenHandles;

QStringList Describe(const TwzInputFolderWalk::TwzFound &Found)
{
    QStringList lines;
    for (const TwzPackInput &input : Found.Inputs)
        lines << QStringLiteral("file %1 %2 %3")
                     .arg(QString::fromUtf8(input.Path), input.Name)
                     .arg(input.Size);
    for (const TwzPackNotice &notice : Found.Skipped)
        lines << QStringLiteral("skipped %1: %2").arg(notice.Path, notice.Reason);
    for (const TwzPackNotice &notice : Found.Refused)
        lines << QStringLiteral("refused %1: %2").arg(notice.Path, notice.Reason);
    return lines;
}

} // namespace

void TstTwzInputFolderWalk::init()
{
    FDir = new QTemporaryDir;
    QVERIFY(FDir->isValid());
    FRoot = ::open(QFile::encodeName(FDir->path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(FRoot >= 0);
}

void TstTwzInputFolderWalk::cleanup()
{
    ::close(FRoot);
    delete FDir;
}

void TstTwzInputFolderWalk::MakeFile(const QByteArray &Path, qsizetype Size)
{
    const QString path = FDir->filePath(QString::fromUtf8(Path));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(Size, 'x')), Size);
}

TwzInputFolderWalk::TwzSettings TstTwzInputFolderWalk::Settings() const
{
    TwzInputFolderWalk::TwzSettings settings;
    settings.Root = FRoot;
    return settings;
}

TwzInputFolderWalk::TwzFound
TstTwzInputFolderWalk::Walk(const TwzInputFolderWalk::TwzSettings &Settings)
{
    TwzInputFolderWalk walk(Settings);
    TwzInputFolderWalk::TwzFound found;
    walk.WalkOpened(::openat(FRoot, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), QByteArray(), found);
    return found;
}

void TstTwzInputFolderWalk::SameAsOneThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("always");
    // When asked: where the second thread comes in depends on timing.
    QTest::newRow("two threads, handed over when asked") << 2 << false;
    // At every name: each folder split as far as it goes, every order of
    // hand-overs and parts taken, on one thread and on two.
    QTest::newRow("one thread, handed over at every name") << 1 << true;
    QTest::newRow("two threads, handed over at every name") << 2 << true;
}

void TstTwzInputFolderWalk::SameAsOneThread()
{
    QFETCH(int, threads);
    QFETCH(bool, always);
    // Folders three deep, files at every level and sizes that tell them
    // apart; names whose order by bytes differs from a plain sort of paths
    // ("a-b" and "a.b" after "a"'s files); links, a pipe, an empty folder,
    // and the folder the archive goes into.
    QList<QByteArray> expected;
    int size = 0;
    for (const QByteArray top : {"a", "a-b", "a.b", "b", "c"}) {
        for (const QByteArray middle : {"1", "2", "3", "4"}) {
            for (const QByteArray low : {"x", "y", "z"})
                MakeFile(top + "/" + middle + "/" + low + "/f.dat", ++size);
            MakeFile(top + "/" + middle + "/g.dat", ++size);
        }
        MakeFile(top + ".dat", ++size);
    }
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("empty")));
    QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("out")));
    QCOMPARE(::symlinkat("a.dat", FRoot, "a/1/link.dat"), 0);
    QCOMPARE(::symlinkat("../b", FRoot, "c/2/folderlink"), 0);
    QCOMPARE(::mkfifoat(FRoot, "b/3/pipe", 0600), 0);
    struct stat out;
    QCOMPARE(::fstatat(FRoot, "out", &out, 0), 0);

    TwzInputFolderWalk::TwzSettings settings = Settings();
    settings.HasOutput = true;
    settings.OutputDevice = out.st_dev;
    settings.OutputInode = out.st_ino;
    settings.OutputLabel = QStringLiteral("out/x.cmb");
    TwzInputFolderWalk::TwzSettings one = settings;
    one.Threads = 1;
    const TwzInputFolderWalk::TwzFound reference = Walk(one);
    // The reference itself: every file once, in the order of entry names.
    QCOMPARE(reference.Inputs.size(), size);
    for (qsizetype i = 1; i < reference.Inputs.size(); ++i)
        QVERIFY2(
            TwzInputWalker::ComesBefore(reference.Inputs[i - 1].Path, reference.Inputs[i].Path),
            reference.Inputs[i].Path.constData());
    QCOMPARE(reference.Skipped.size(), 3);
    QCOMPARE(reference.Refused.size(), 1);

    settings.Threads = threads;
    settings.HandOverAlways = always;
    const QStringList wanted = Describe(reference);
    for (int round = 0; round < 30; ++round)
        QCOMPARE(Describe(Walk(settings)), wanted);
}

void TstTwzInputFolderWalk::DeepTreeWithFewHandles_data()
{
    QTest::addColumn<bool>("always");
    QTest::addColumn<int>("spare");
    QTest::newRow("handed over when asked, 24 handles to spare") << false << 24;
    QTest::newRow("handed over at every name, 24 handles to spare") << true << 24;
    // A thread that has given its own up needs two at most: with four free
    // besides the walk's first folder, one that runs out waits for the
    // other to give some up.
    QTest::newRow("handed over when asked, 5 handles to spare") << false << 5;
    QTest::newRow("handed over at every name, 5 handles to spare") << true << 5;
}

// Each thread gives up its own handles when they run out and opens its
// folders again from the root; a part handed over does the same.
void TstTwzInputFolderWalk::DeepTreeWithFewHandles()
{
    QFETCH(bool, always);
    QFETCH(int, spare);
    QByteArray deep;
    int files = 0;
    for (int i = 0; i < 120; ++i) {
        deep += "d" + QByteArray::number(i % 10) + "/";
        if (i % 5 == 0) {
            MakeFile(deep + "a.dat", 1);
            MakeFile(deep + "b.dat", 2);
            files += 2;
        }
    }
    for (int i = 0; i < 30; ++i, ++files)
        MakeFile("wide/" + QByteArray::number(i) + "/f.dat", i);

    TwzInputFolderWalk::TwzSettings settings = Settings();
    settings.HandOverAlways = always;
    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit lowered = old;
    lowered.rlim_cur = rlim_t(OpenHandles() + spare);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const TwzInputFolderWalk::TwzFound found = Walk(settings);
    ::setrlimit(RLIMIT_NOFILE, &old);

    QVERIFY2(found.Skipped.isEmpty(), qPrintable(found.Skipped.value(0).Reason));
    QCOMPARE(found.Inputs.size(), files);
    for (qsizetype i = 1; i < found.Inputs.size(); ++i)
        QVERIFY(TwzInputWalker::ComesBefore(found.Inputs[i - 1].Path, found.Inputs[i].Path));
}

// A stop asked for before the walk: it ends at once, and neither thread
// waits for the other.
void TstTwzInputFolderWalk::StopEndsBothThreads()
{
    for (int i = 0; i < 20; ++i)
        MakeFile("f" + QByteArray::number(i) + "/g.dat", i);
    const std::atomic<bool> stop = true;
    TwzInputFolderWalk::TwzSettings settings = Settings();
    settings.Stop = &stop;
    QVERIFY(Walk(settings).Inputs.isEmpty());
    settings.HandOverAlways = true;
    QVERIFY(Walk(settings).Inputs.isEmpty());
}

// Paths given one by one are looked at once, where they are named: a file
// is taken, a folder walked, a link or a pipe skipped with its reason.
void TstTwzInputFolderWalk::GivenPaths()
{
    MakeFile("a.txt", 3);
    MakeFile("sub/b.txt", 4);
    QCOMPARE(::symlinkat("a.txt", FRoot, "link.txt"), 0);
    QCOMPARE(::symlinkat("sub", FRoot, "folderlink"), 0);
    QCOMPARE(::mkfifoat(FRoot, "pipe", 0600), 0);

    TwzInputWalker walker;
    QVERIFY(walker.Open(FDir->path()).Ok());
    for (const QString &path :
         {QStringLiteral("a.txt"), QStringLiteral("link.txt"), QStringLiteral("folderlink"),
          QStringLiteral("pipe"), QStringLiteral("sub")})
        QVERIFY(walker.Add(path).Ok());
    walker.Sort();
    QStringList inputs;
    for (const TwzPackInput &input : walker.Inputs())
        inputs << QStringLiteral("%1 %2").arg(input.Name).arg(input.Size);
    QCOMPARE(inputs, (QStringList{QStringLiteral("a.txt 3"), QStringLiteral("sub\\b.txt 4")}));
    QStringList skipped;
    for (const TwzPackNotice &notice : walker.Skipped())
        skipped << notice.Path + QStringLiteral(": ") + notice.Reason;
    QCOMPARE(skipped,
             (QStringList{QStringLiteral("link.txt: is a symbolic link; not followed, skipped"),
                          QStringLiteral("folderlink: is a symbolic link; not followed, skipped"),
                          QStringLiteral("pipe: is not a regular file; skipped")}));
}

QTEST_GUILESS_MAIN(TstTwzInputFolderWalk)
#include "tst_twzinputfolderwalk.moc"
