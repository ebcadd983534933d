// The name lookup against a plain reference: for many names, some equal
// with case ignored, every name finds its first entry and the chain of equal
// names runs in index order.
#include "twzentrystore.h"
#include "twznameindex.h"

#include <QHash>
#include <QStringList>
#include <QTest>

#include <cstring>
#include <malloc.h>
#include <random>
#include <vector>

class TstTwzNameIndex : public QObject
{
    Q_OBJECT

private slots:
    void MatchesReference_data();
    void MatchesReference();
    void HashesAgree_data();
    void HashesAgree();
};

void TstTwzNameIndex::MatchesReference_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct"); // names are drawn from this many
    QTest::addColumn<QStringList>("spellings");
    QTest::addColumn<bool>("used"); // built in memory the program wrote before
    const QStringList ascii{QStringLiteral("フォルダ%1\\File%2.TXT"),
                            QStringLiteral("フォルダ%1\\file%2.txt"),
                            QStringLiteral("フォルダ%1\\FILE%2.Txt")};
    // Letters outside ASCII that have a case, and characters outside the
    // basic plane, hashed from UTF-8 and from UTF-16 alike.
    const QStringList wide{QStringLiteral("ΣΟΦΊΑ%1\\ＡＢＣ%2😀"),
                           QStringLiteral("σοφία%1\\ａｂｃ%2😀"), QStringLiteral("ÄÖÜ%1\\Ωmega%2𝒜")};
    QTest::newRow("empty") << 0 << 1 << ascii << false;
    QTest::newRow("one") << 1 << 1 << ascii << false;
    QTest::newRow("all equal") << 500 << 1 << ascii << false;
    QTest::newRow("many duplicates") << 20000 << 300 << ascii << false;
    QTest::newRow("mostly distinct") << 20000 << 1000000 << ascii << false;
    QTest::newRow("wide letters") << 20000 << 300 << wide << false;
    // Enough names for the hashes to be computed on two threads.
    QTest::newRow("large") << 200000 << 150000 << ascii << false;
    QTest::newRow("large, many duplicates") << 200000 << 3000 << wide << false;
    QTest::newRow("large, in used memory") << 200000 << 3000 << ascii << true;
}

void TstTwzNameIndex::MatchesReference()
{
    QFETCH(int, count);
    QFETCH(int, distinct);
    QFETCH(QStringList, spellings);
    QFETCH(bool, used);
    if (used) {
        // Large blocks from the heap, kept there when freed, written all
        // over first: the index's tables come from memory that is not zero,
        // as they can in a window open for hours.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        std::vector<void *> blocks;
        for (int i = 0; i < 8; ++i) {
            blocks.push_back(std::malloc(4 << 20));
            std::memset(blocks.back(), 0xA5, 4 << 20);
        }
        for (void *block : blocks)
            std::free(block);
    }
    std::mt19937 random(count);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const int n = static_cast<int>(random() % static_cast<unsigned>(distinct));
        names << spellings[static_cast<int>(random() % 3)].arg(n % 97).arg(n);
    }
    TwzEntryStore store;
    for (const QString &name : std::as_const(names))
        store.Append(TwzEntryView{name.toUtf8(), 0, 0, {}});
    TwzNameIndex index;
    index.Build(store);

    QHash<QString, QList<qsizetype>> reference;
    for (qsizetype i = 0; i < names.size(); ++i)
        reference[names[i].toCaseFolded()].append(i);

    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
        QList<qsizetype> chain;
        for (qsizetype i = index.Find(names[it.value().first()].toUpper(), store); i >= 0;
             i = index.Next(i))
            chain.append(i);
        QCOMPARE(chain, it.value());
    }
    QCOMPARE(index.Find(QStringLiteral("no such name"), store), qsizetype(-1));
}

void TstTwzNameIndex::HashesAgree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other"); // equal with case ignored
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ASCII") << QStringLiteral("Readme.TXT") << QStringLiteral("readme.txt");
    QTest::newRow("ASCII, eight") << QStringLiteral("ABCDEFGH") << QStringLiteral("abcdefgh");
    QTest::newRow("punctuation next to letters")
        << QStringLiteral("@[`{Az_^\\") << QStringLiteral("@[`{aZ_^\\");
    QTest::newRow("kana and CJK") << QStringLiteral("フォルダ\\ファイルA.dat")
                                  << QStringLiteral("フォルダ\\ファイルa.DAT");
    QTest::newRow("CJK across words")
        << QStringLiteral("ab表紙cd漢字EFGH日本語") << QStringLiteral("AB表紙CD漢字efgh日本語");
    QTest::newRow("accented") << QStringLiteral("Ébauche-ÄÖÜ.txt")
                              << QStringLiteral("ébauche-äöü.TXT");
    QTest::newRow("fullwidth after kana")
        << QStringLiteral("かなＡＢＣ") << QStringLiteral("かなａｂｃ");
    QTest::newRow("Greek after eight ASCII")
        << QStringLiteral("abcdefghΣΑΣ") << QStringLiteral("ABCDEFGHσασ");
    QTest::newRow("ideographic space and punctuation")
        << QStringLiteral("\u3000「」\u2028x") << QStringLiteral("\u3000「」\u2028X");
    QTest::newRow("outside the BMP")
        << QStringLiteral("a\U0001F600B") << QStringLiteral("A\U0001F600b");
}

// A name hashes the same given as UTF-16 or as UTF-8, and so does every
// spelling of it with case ignored: a stored name is found by either.
void TstTwzNameIndex::HashesAgree()
{
    QFETCH(QString, name);
    QFETCH(QString, other);
    const quint64 hash = TwzNameIndex::FoldedHash(name);
    QCOMPARE(TwzNameIndex::FoldedHashUtf8(name.toUtf8()), hash);
    QCOMPARE(TwzNameIndex::FoldedHash(other), hash);
    QCOMPARE(TwzNameIndex::FoldedHashUtf8(other.toUtf8()), hash);
}

QTEST_GUILESS_MAIN(TstTwzNameIndex)
#include "tst_twznameindex.moc"
