// `cmbtool list --tree`: the indented folder tree of an index.
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// An index of the given names (raw bytes), each entry Size bytes long at
// offset 0, and a data file of 100 bytes.
void MakeIndex(const QString &Folder, const QList<QByteArray> &Names, int Size)
{
    // The header names the data file data.bin; each entry then gets a section of bracketed name,
    // offset 0 and Size, with CRLF lines and a blank line between sections.
    QByteArray index = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    for (const QByteArray &name : Names)
        index += "[" + name + "]\r\n0\r\n" + QByteArray::number(Size) + "\r\n\r\n";
    QVERIFY(CmbTestFiles::WriteFile(Folder + QStringLiteral("/t.cmb"), index));
    // At 100 bytes the data file holds every entry of size 10 at offset 0, so none lies past its
    // end.
    QVERIFY(CmbTestFiles::WriteFile(Folder + QStringLiteral("/data.bin"), QByteArray(100, 'x')));
}

} // namespace

class TstCmbToolListTree : public QObject
{
    Q_OBJECT

private slots:
    void ListTree_data();
    void ListTree();
};

void TstCmbToolListTree::ListTree_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err"); // a part of standard error

    const QStringList tree{QStringLiteral("--tree")};
    QTest::newRow("folders, counts and bytes")
        << QList<QByteArray>{"readme.txt", "img\\a.png", "Img/sub\\b.png", "docs\\g.txt", "img\\"}
        << tree << 0
        << QByteArray("docs/  (1 entry, 10 bytes)\n"
                      "  g.txt\n"
                      "img/  (2 entries, 20 bytes)\n"
                      "  sub/  (1 entry, 10 bytes)\n"
                      "    b.png\n"
                      "  a.png\n"
                      "readme.txt\n"
                      "img\\\n")
        << QByteArray();
    // Only the lone backslash splits a folder; the 0x5C bytes inside the double-byte characters
    // stay in the names.
    QTest::newRow("Shift-JIS names")
        << QList<QByteArray>{"\x83\x5c\x83\x74\x83\x67\\\x95\x5c\x8e\x86.txt"} << tree << 0
        << QByteArray("ソフト/  (1 entry, 10 bytes)\n  表紙.txt\n") << QByteArray();
    // Rejected names follow the tree with a note, and control bytes are shown as octal escapes.
    QTest::newRow("unsafe names at the top, escaped")
        << QList<QByteArray>{"..\\evil", "ok\\a", "bad\x1b[31m"} << tree << 0
        << QByteArray("ok/  (1 entry, 10 bytes)\n"
                      "  a\n"
                      "..\\evil  (unsafe name)\n"
                      "bad\\033[31m  (unsafe name)\n")
        << QByteArray();
    QTest::newRow("empty archive")
        << QList<QByteArray>{} << tree << 0 << QByteArray() << QByteArray();
    // --tree refuses -l and a pattern with exit code 2 and nothing on standard output.
    QTest::newRow("with --long") << QList<QByteArray>{"a"}
                                 << QStringList{QStringLiteral("--tree"), QStringLiteral("-l")} << 2
                                 << QByteArray() << QByteArray("--tree goes with none of");
    QTest::newRow("with a pattern")
        << QList<QByteArray>{"a"} << QStringList{QStringLiteral("--tree"), QStringLiteral("*.png")}
        << 2 << QByteArray() << QByteArray("takes no PATTERN");
}

void TstCmbToolListTree::ListTree()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Size 10 is the source of every 10-byte figure in the expected trees.
    MakeIndex(dir.path(), names, 10);
    QStringList arguments{QStringLiteral("list"), QStringLiteral("t.cmb")};
    // Options after the index, a pattern among them, as a user types them.
    arguments << options;
    const TCmbToolRun run = RunCmbTool(arguments, dir.path());
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, out);
    // An empty err is contained in any output, so those rows leave standard error unchecked.
    QVERIFY2(run.Err.contains(err), run.Err.constData());
}

QTEST_GUILESS_MAIN(TstCmbToolListTree)
#include "tst_cmbtoollisttree.moc"
