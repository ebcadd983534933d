// The name lookup against a plain reference: for many names, some equal
// with case ignored, every name finds its first entry and the chain of equal
// names runs in index order.
#include "twzentrystore.h"
#include "twznameindex.h"

#include <QHash>
#include <QStringList>
#include <QTest>

#include <random>

class TstTwzNameIndex : public QObject
{
    Q_OBJECT

private slots:
    void MatchesReference_data();
    void MatchesReference();
};

void TstTwzNameIndex::MatchesReference_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct"); // names are drawn from this many
    QTest::addColumn<QStringList>("spellings");
    const QStringList ascii{QStringLiteral("フォルダ%1\\File%2.TXT"),
                            QStringLiteral("フォルダ%1\\file%2.txt"),
                            QStringLiteral("フォルダ%1\\FILE%2.Txt")};
    // Letters outside ASCII that have a case, and characters outside the
    // basic plane, hashed from UTF-8 and from UTF-16 alike.
    const QStringList wide{QStringLiteral("ΣΟΦΊΑ%1\\ＡＢＣ%2😀"),
                           QStringLiteral("σοφία%1\\ａｂｃ%2😀"), QStringLiteral("ÄÖÜ%1\\Ωmega%2𝒜")};
    QTest::newRow("empty") << 0 << 1 << ascii;
    QTest::newRow("one") << 1 << 1 << ascii;
    QTest::newRow("all equal") << 500 << 1 << ascii;
    QTest::newRow("many duplicates") << 20000 << 300 << ascii;
    QTest::newRow("mostly distinct") << 20000 << 1000000 << ascii;
    QTest::newRow("wide letters") << 20000 << 300 << wide;
    // Enough names for the hashes to be computed on two threads.
    QTest::newRow("large") << 200000 << 150000 << ascii;
    QTest::newRow("large, many duplicates") << 200000 << 3000 << wide;
}

void TstTwzNameIndex::MatchesReference()
{
    QFETCH(int, count);
    QFETCH(int, distinct);
    QFETCH(QStringList, spellings);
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

QTEST_GUILESS_MAIN(TstTwzNameIndex)
#include "tst_twznameindex.moc"
