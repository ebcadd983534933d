// The folder tree of an archive's names: each table row lists names (with
// sizes) and the tree they make, drawn as indented text.
#include "twzentrystore.h"
#include "twznametree.h"

#include <QStringList>
#include <QTest>

namespace {

// A folder as "name/ (entries, bytes)", its sub-folders and entries below it
// indented; an unsafe entry marked "!", one naming a folder "(folder)".
void Draw(const TwzNameTree &Tree, TwzNameTree::TFolder Folder, const QString &Indent,
          QStringList &Lines)
{
    // Sub-folders are drawn before the folder's own entries, in the order SubFolders gives them;
    // the rows expect that order to be by name with case ignored, so any change to it shows up as
    // a changed line list.
    for (const TwzNameTree::TFolder sub : Tree.SubFolders(Folder)) {
        // Each sub-folder must name the folder it was listed under as its parent; a tree whose
        // child lists and parent links disagree fails here instead of merely drawing wrongly.
        QCOMPARE(Tree.Parent(sub), Folder);
        // The counts are the sub-folder's totals over everything below it, not only its direct
        // entries: in the nested row "a/ (3, 7)" includes the two entries of a's sub-folder b.
        Lines << QStringLiteral("%1%2/ (%3, %4)")
                     .arg(Indent, QString::fromUtf8(Tree.FolderName(sub)))
                     .arg(Tree.EntryCount(sub))
                     .arg(Tree.TotalSize(sub));
        // Each level adds two spaces, so the indent of an expected line is the depth of its folder
        // below the root.
        Draw(Tree, sub, Indent + QStringLiteral("  "), Lines);
    }
    // Entries keep index order and are not sorted: the flat row expects b.txt, a.txt, C.txt, just
    // as they were appended.
    for (const quint32 entry : Tree.Entries(Folder)) {
        // The same check in the other direction: an entry has to be listed under the very folder
        // it reports as its own.
        QCOMPARE(Tree.EntryFolder(entry), Folder);
        // The unsafe rows show that an unsafe entry is drawn with its whole original name ("..\\x
        // !"), while other entries show only their last component.
        Lines << Indent + QString::fromUtf8(Tree.EntryName(entry)) +
                     (Tree.IsUnsafe(entry) ? QStringLiteral(" !") : QString()) +
                     (Tree.DenotesFolder(entry) ? QStringLiteral(" (folder)") : QString());
    }
}

// A list of UTF-8 texts.
QStringList L(std::initializer_list<const char *> Texts)
{
    // Each text is read as UTF-8, so the Japanese and accented rows are compared exactly as they
    // are written in the source.
    QStringList list;
    for (const char *text : Texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

class TstTwzNameTree : public QObject
{
    Q_OBJECT

private slots:
    void Tree_data();
    void Tree();
    void RebuiltAndCleared();
};

// Separators in the names may be "\\" or "/"; the expected lines always end folder names with "/"
// and draw entries by their last component.
void TstTwzNameTree::Tree_data()
{
    // The size is whatever follows the first '|'; a name without one gets an empty section, which
    // toInt turns into 0, as the rows with no sizes rely on.
    QTest::addColumn<QStringList>("names"); // "name" or "name|size"
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("totals"); // the root's "entries, bytes"

    QTest::newRow("empty") << QStringList() << QStringList() << QStringLiteral("0, 0");
    QTest::newRow("flat, index order") << L({"b.txt|2", "a.txt|1", "C.txt|4"})
                                       << L({"b.txt", "a.txt", "C.txt"}) << QStringLiteral("3, 7");
    // Docs falls between cat and img, so case is ignored when folders are ordered; inside img,
    // b.png stays before a.png because entries keep index order.
    QTest::newRow("folders first, by name, case ignored")
        << L({"z.txt|1", "img\\b.png|10", "Docs\\x|100", "img\\a.png|20", "cat\\y|5"})
        << L({"cat/ (1, 5)", "  y", "Docs/ (1, 100)", "  x", "img/ (2, 30)", "  b.png", "  a.png",
              "z.txt"})
        << QStringLiteral("5, 136");
    // IMG, img and Img make a single folder, named as it was first met; ÄRGER and ärger show that
    // the folding also reaches beyond ASCII.
    QTest::newRow("case-folded folders merge, first spelling kept")
        << L({"IMG\\a.png|1", "img\\b.png|2", "Img/c.png|4", "ÄRGER\\x|8", "ärger\\y|16"})
        << L({"IMG/ (3, 7)", "  a.png", "  b.png", "  c.png", "ÄRGER/ (2, 24)", "  x", "  y"})
        << QStringLiteral("5, 31");
    QTest::newRow("slash and backslash, nested")
        << L({"a/b\\c.txt|1", "a\\b/d.txt|2", "a/e.txt|4"})
        << L({"a/ (3, 7)", "  b/ (2, 3)", "    c.txt", "    d.txt", "  e.txt"})
        << QStringLiteral("3, 7");
    // With no sizes given, every total is 0; "./e.txt" is treated as a plain top-level e.txt.
    QTest::newRow("empty and dot components dropped")
        << L({"a\\\\b.txt", "a\\.\\c.txt", "a//./d.txt", "./e.txt"})
        << L({"a/ (3, 0)", "  b.txt", "  c.txt", "  d.txt", "e.txt"}) << QStringLiteral("4, 0");
    // A file "a" and a folder "a" exist side by side: the folder is drawn among the folders and
    // the file among the entries, and "A\\c" joins that same folder.
    QTest::newRow("a name that is both an entry and a folder")
        << L({"a|1", "a\\b|2", "A\\c|4"}) << L({"a/ (2, 6)", "  b", "  c", "a"})
        << QStringLiteral("3, 7");
    // A trailing separator or "." makes the name denote a folder: the folder is created, and the
    // entry, marked "(folder)", stays at the parent's level and counts there, which is why x shows
    // 1 entry while y shows 0.
    QTest::newRow("names naming a folder")
        << L({"img\\", "img\\a.png|3", "x\\y\\.", "z/"})
        << L({"img/ (1, 3)", "  a.png", "x/ (1, 0)", "  y/ (0, 0)", "  y (folder)", "z/ (0, 0)",
              "img (folder)", "z (folder)"})
        << QStringLiteral("4, 3");
    // Unsafe names are neither split nor folded and are still counted at the root: the 9 entries
    // add up to 1+2+4+8+16+32+64 = 127 bytes, and those without a size add nothing.
    QTest::newRow("unsafe names stay at the top, whole")
        << L({"ok\\a|1", "..\\x|2", "/abs|4", "C:\\x|8", "ok\\..\\b|16", "\\\\srv\\s|32",
              "tab\there", "ok\\b|64", "."})
        << L({"ok/ (2, 65)", "  a", "  b", "..\\x !", "/abs !", "C:\\x !", "ok\\..\\b !",
              "\\\\srv\\s !", "tab\there !", ". !"})
        << QStringLiteral("9, 127");
    // The fullwidth Ａ and ａ merge with each other but not with the ASCII A, and hiragana stays
    // apart from katakana; the folders come in code point order, from ASCII through kana to
    // fullwidth.
    QTest::newRow("Japanese names; width and kana kept apart")
        << L({"エフェクト\\00\\obj_1.dat|1", "エフェクト\\00\\obj_2.dat|2", "えふぇくと\\x|4",
              "Ａ\\1|8", "ａ\\2|16", "A\\3|32"})
        << L({"A/ (1, 32)", "  3", "えふぇくと/ (1, 4)", "  x", "エフェクト/ (2, 3)",
              "  00/ (2, 3)", "    obj_1.dat", "    obj_2.dat", "Ａ/ (2, 24)", "  1", "  2"})
        << QStringLiteral("6, 63");
    // A negative size still counts as an entry but adds no bytes, so d holds 2 entries and 7
    // bytes.
    QTest::newRow("negative sizes count nothing")
        << L({"d\\a|-5", "d\\b|7"}) << L({"d/ (2, 7)", "  a", "  b"}) << QStringLiteral("2, 7");
    // Entries of one folder apart from each other, and a folder's name met
    // again after others: each finds the folder made first.
    QTest::newRow("interleaved folders")
        << L({"p\\q\\1", "r\\2", "P\\Q\\3", "r\\s\\4", "p\\5", "R/S/6"})
        << L({"p/ (3, 0)", "  q/ (2, 0)", "    1", "    3", "  5", "r/ (3, 0)", "  s/ (2, 0)",
              "    4", "    6", "  2"})
        << QStringLiteral("6, 0");
}

void TstTwzNameTree::Tree()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, tree);
    QFETCH(QString, totals);
    TwzEntryStore store;
    for (const QString &line : std::as_const(names)) {
        const QByteArray name = line.section(QLatin1Char('|'), 0, 0).toUtf8();
        const int size = line.section(QLatin1Char('|'), 1).toInt();
        // Only the name and the size matter for the tree; the other fields are left at 0 or empty.
        store.Append(TwzEntryView{name, 0, size, {}});
    }
    TwzNameTree nameTree;
    nameTree.Build(store);
    QStringList lines;
    // The root itself is never drawn; its totals are checked on their own below.
    Draw(nameTree, TwzNameTree::Root, QString(), lines);
    QCOMPARE(lines, tree);
    QCOMPARE(QStringLiteral("%1, %2")
                 .arg(nameTree.EntryCount(TwzNameTree::Root))
                 .arg(nameTree.TotalSize(TwzNameTree::Root)),
             totals);
    // Every appended entry has to be placed exactly once, unsafe ones included.
    QCOMPARE(nameTree.EntryTotal(), store.Count());
}

void TstTwzNameTree::RebuiltAndCleared()
{
    TwzEntryStore first;
    first.Append(TwzEntryView{"a\\b\\c", 0, 1, {}});
    TwzNameTree tree;
    tree.Build(first);
    // "a\\b\\c" yields three folders, root, a and b, so the count includes the root, and the
    // entry's folder b lies at depth 2 with the root at depth 0.
    QCOMPARE(tree.FolderCount(), 3);
    QCOMPARE(tree.Depth(tree.EntryFolder(0)), 2);

    TwzEntryStore second;
    second.Append(TwzEntryView{"x", 0, 1, {}});
    // A second Build replaces the first tree rather than adding to it, leaving only the root.
    tree.Build(second);
    QCOMPARE(tree.FolderCount(), 1);
    QCOMPARE(tree.Entries(TwzNameTree::Root).size(), size_t(1));
    // After Clear even the root is gone: FolderCount falls to 0.
    tree.Clear();
    QCOMPARE(tree.FolderCount(), 0);
    QCOMPARE(tree.EntryTotal(), 0);
}

QTEST_GUILESS_MAIN(TstTwzNameTree)
#include "tst_twznametree.moc"
