/*
 * Checks how an archive entry name becomes a relative path, or is refused. Each row gives a name,
 * whether it is safe, the expected slash-joined relative path, and the expected directory part.
 * MapsNames maps the name twice: through FromEntryName on the QString, and through SplitUtf8 on
 * its UTF-8 bytes. Both must give the same reason and the same components. For safe names it then
 * checks the relative path, the directory part and the file name.
 */
#include "twzsafepath.h"

#include <QTest>

class TstTwzSafePath : public QObject
{
    Q_OBJECT

private slots:
    void MapsNames_data();
    void MapsNames();
};

void TstTwzSafePath::MapsNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("directory");

    // Safe rows leave the directory empty unless given, as for a single component like "a.txt".
    auto safe = [](const char *tag, const QString &name, const QString &relative,
                   const QString &directory = QString()) {
        QTest::newRow(tag) << name << true << relative << directory;
    };
    // Unsafe rows carry no path or directory; MapsNames returns before it would read them.
    auto unsafe = [](const char *tag, const QString &name) {
        QTest::newRow(tag) << name << false << QString() << QString();
    };

    safe("plain", QStringLiteral("a.txt"), QStringLiteral("a.txt"));
    safe("backslashes", QStringLiteral("a\\b\\c.txt"), QStringLiteral("a/b/c.txt"),
         QStringLiteral("a/b"));
    safe("slashes", QStringLiteral("a/b/c.txt"), QStringLiteral("a/b/c.txt"),
         QStringLiteral("a/b"));
    safe("mixed", QStringLiteral("a\\b/c.txt"), QStringLiteral("a/b/c.txt"), QStringLiteral("a/b"));
    // Dot and empty components are dropped rather than refused; only a name left with no component
    // at all (".", ".\\./", "\\/\\") is refused.
    safe("dot component", QStringLiteral("./a"), QStringLiteral("a"));
    safe("inner dot", QStringLiteral("a\\.\\b"), QStringLiteral("a/b"), QStringLiteral("a"));
    safe("empty component", QStringLiteral("a//b"), QStringLiteral("a/b"), QStringLiteral("a"));
    safe("trailing separator", QStringLiteral("a\\b\\"), QStringLiteral("a/b"),
         QStringLiteral("a"));
    // Only a component that is exactly ".." is a parent, so dots that are part of a longer
    // component stay.
    safe("trailing dots", QStringLiteral("foo.."), QStringLiteral("foo.."));
    safe("leading dots", QStringLiteral("..foo"), QStringLiteral("..foo"));
    safe("inner dots", QStringLiteral("a..b\\c"), QStringLiteral("a..b/c"), QStringLiteral("a..b"));
    safe("three dots", QStringLiteral("..."), QStringLiteral("..."));
    safe("hidden file", QStringLiteral(".profile"), QStringLiteral(".profile"));
    // A colon is kept unless a single letter before it starts the name ("C:x", "Z:"); after two
    // characters or a digit it is part of the name.
    safe("colon inside", QStringLiteral("ab:c"), QStringLiteral("ab:c"));
    safe("digit colon", QStringLiteral("1:x"), QStringLiteral("1:x"));
    safe("spaces", QStringLiteral(" a b "), QStringLiteral(" a b "));
    // The first characters past the C1 controls, whose UTF-8 shares their lead byte.
    safe("no-break space", QStringLiteral("a\u00a0\u00bf\u00c0"),
         QStringLiteral("a\u00a0\u00bf\u00c0"));
    // Decoded CP932 names: the second byte of ソ and 表 is 0x5C, which must
    // not have become a separator.
    safe("cp932 so", QStringLiteral("ソフト\\表紙.txt"), QStringLiteral("ソフト/表紙.txt"),
         QStringLiteral("ソフト"));
    safe("cp932 hyou", QStringLiteral("表\\予定表.txt"), QStringLiteral("表/予定表.txt"),
         QStringLiteral("表"));

    unsafe("empty", QString());
    unsafe("only separators", QStringLiteral("\\/\\"));
    unsafe("only dot", QStringLiteral("."));
    unsafe("dots and separators", QStringLiteral(".\\./"));
    unsafe("parent", QStringLiteral(".."));
    unsafe("parent inside", QStringLiteral("a/../b"));
    unsafe("parent inside backslash", QStringLiteral("a\\..\\..\\b"));
    unsafe("parent last", QStringLiteral("a\\.."));
    unsafe("parent first", QStringLiteral("..\\x"));
    unsafe("absolute slash", QStringLiteral("/etc/x"));
    unsafe("absolute backslash", QStringLiteral("\\Windows\\x"));
    unsafe("drive", QStringLiteral("C:x"));
    unsafe("drive root", QStringLiteral("c:\\x"));
    unsafe("drive only", QStringLiteral("Z:"));
    unsafe("unc", QStringLiteral("\\\\srv\\share\\x"));
    unsafe("unc slashes", QStringLiteral("//srv/share/x"));
    unsafe("device path", QStringLiteral("\\\\?\\C:\\x"));
    // The literal is split so that the hex escape ends at \x01 instead of taking the following "b"
    // as a further hex digit.
    unsafe("control character", QStringLiteral("a\x01"
                                               "b"));
    unsafe("newline", QStringLiteral("a\nb"));
    unsafe("delete", QStringLiteral("a\x7f"));
    unsafe("nul", QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")));
    // C1 controls: U+0080 is what the CP932 byte 0x80 decodes to, U+009B
    // starts a terminal escape.
    unsafe("C1 first", QStringLiteral("a\u0080b"));
    unsafe("C1 escape", QStringLiteral("img\\\u009b2Jx.png"));
    unsafe("C1 last", QStringLiteral("a\u009f"));
}

void TstTwzSafePath::MapsNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QFETCH(QString, relative);
    QFETCH(QString, directory);

    const TwzSafePath path = TwzSafePath::FromEntryName(name);
    // The byte form gives the same verdict, reason and components.
    const QByteArray utf8 = name.toUtf8();
    // Starts with a leftover element, so the comparison below also proves that SplitUtf8 leaves
    // only its own components, and none at all for a refused name.
    std::vector<std::string_view> components{"stale"};
    // The reason SplitUtf8 returns must equal the one FromEntryName keeps: empty for both when the
    // name is safe, and the same text when it is refused.
    QCOMPARE(
        TwzSafePath::SplitUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), components),
        path.Reason());
    QStringList joined;
    for (const std::string_view component : components)
        joined << QString::fromUtf8(component.data(), qsizetype(component.size()));
    // Joined with slashes, the byte components must give the relative path; for a refused name,
    // the empty list joins to an empty string.
    QCOMPARE(joined.join(QLatin1Char('/')), safe ? relative : QString());

    QCOMPARE(path.IsSafe(), safe);
    if (!safe) {
        QVERIFY(!path.Reason().isEmpty());
        QVERIFY(path.Components().isEmpty());
        return;
    }
    QVERIFY(path.Reason().isEmpty());
    QCOMPARE(path.RelativePath(), relative);
    QCOMPARE(path.DirectoryPart(), directory);
    // The file name is the last component: "a/b/c.txt" gives "c.txt".
    QCOMPARE(path.FileName(), relative.section(QLatin1Char('/'), -1));
}

QTEST_GUILESS_MAIN(TstTwzSafePath)
#include "tst_twzsafepath.moc"
