// The list's model on its own: orders and filters against a plain
// reference, with negative numbers, equal keys and renamed entries.
#include "tentrylistmodel.h"
#include "tviewerfixture.h"
#include "twzcmb.h"
#include "twzeditjob.h"
#include "twznamefold.h"
#include "twzwildcard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// One index entry as written: name, then offset and size, kept as qint32 so the extremes below
// fit.
struct TRow
{
    QString Name;
    qint32 Offset;
    qint32 Size;
};

// Equal names, names equal when folded, negative and equal numbers.
const QList<TRow> Rows = {
    {u"b.txt"_s, 40, 3},
    {u"A.txt"_s, -5, -1},
    {u"a.TXT"_s, 7, 3},
    {u"画像\\c.png"_s, 0, 2147483647},
    {u"docs/d.md"_s, -2147483647, -2147483647},
    {u"b.txt"_s, 7, 0},
    {u"DOCS\\D.MD"_s, 12, 3},
    {u"ｚ.txt"_s, 1, 1},
};

// Writes Rows in the index layout: a [BinaryCombineData] section with data.bin, then per row its
// UTF-8 name in brackets, offset and size, lines ending CR LF, sections closed by a blank line;
// negatives get a leading '-'.
QByteArray IndexText()
{
    QByteArray text = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    for (const TRow &row : Rows)
        text += '[' + row.Name.toUtf8() + "]\r\n" + QByteArray::number(row.Offset) + "\r\n" +
                QByteArray::number(row.Size) + "\r\n\r\n";
    return text;
}

// Names in index order, so position i is entry i; tests copy it and change the names they rename.
QStringList StoredNames()
{
    QStringList names;
    for (const TRow &row : Rows)
        names << row.Name;
    return names;
}

// Entry number listed at each row, to compare with Expected.
QList<int> EntriesShown(const TEntryListModel &Model)
{
    QList<int> entries;
    for (int row = 0; row < Model.rowCount(); ++row)
        entries << int(Model.EntryAt(row));
    return entries;
}

} // namespace

// initTestCase writes t.cmb into FDir once and loads it into FArchive, which every test reads;
// tests needing a rename build a separate TwzCMB through Renamed.
class TestTEntryListModel : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    TwzCMB FArchive;

    // The archive with Entry renamed Name, as the window shows it before a save.
    void Renamed(TwzCMB &Into, qsizetype Entry, const QString &Name)
    {
        // Loads the same t.cmb into an edit job, renames Entry, takes the job's entry store and
        // new names, and builds Into from FArchive with those changes.
        TwzEditJob job;
        QCOMPARE(job.Load(FDir.filePath(u"t.cmb"_s)), TwzEditJob::TwzStatus::Done);
        QVERIFY(job.Rename(Entry, Name).Ok());
        TwzEntryStore entries;
        QHash<qsizetype, QString> newBytes;
        job.Snapshot(entries, newBytes);
        Into.AdoptChanged(FArchive, std::move(entries), std::move(newBytes));
    }

    // The entries in Column's order, equal keys in index order; Names are
    // the captions.
    QList<int> Expected(int Column, Qt::SortOrder Order, const QStringList &Names) const
    {
        QList<int> entries(Rows.size());
        std::iota(entries.begin(), entries.end(), 0);
        // Three-way comparison of two entries: all equal when Column is below 0, folded name keys
        // for NameColumn, Size for SizeColumn and Offset for any other column.
        const auto key = [&](int Entry, int Other) {
            if (Column < 0)
                return 0;
            if (Column == TEntryListModel::NameColumn)
                return TwzNameFold::Key(Names[Entry]).compare(TwzNameFold::Key(Names[Other]));
            const qint64 a =
                Column == TEntryListModel::SizeColumn ? Rows[Entry].Size : Rows[Entry].Offset;
            const qint64 b =
                Column == TEntryListModel::SizeColumn ? Rows[Other].Size : Rows[Other].Offset;
            // Comparing signs rather than subtracting keeps extremes right: Size 2147483647
            // against -2147483647 differs by 4294967294, which does not fit the int returned.
            return int((a > b) - (a < b));
        };
        // stable_sort keeps equal keys in index order in both directions, since descending uses
        // key > 0 rather than reversing; the two unedited b.txt entries, 0 and 5, stay in that
        // order either way.
        std::stable_sort(entries.begin(), entries.end(), [&](int A, int B) {
            return Order == Qt::AscendingOrder ? key(A, B) < 0 : key(A, B) > 0;
        });
        return entries;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!WriteIndexText(FDir.path(), u"t.cmb"_s, IndexText()).isEmpty());
        QVERIFY(FArchive.LoadIndex(FDir.filePath(u"t.cmb"_s)));
        // Every row, duplicates and negatives included, becomes an entry.
        QCOMPARE(FArchive.Count(), Rows.size());
    }

    void Orders_data()
    {
        QTest::addColumn<int>("Column");
        QTest::addColumn<Qt::SortOrder>("Order");
        QTest::addColumn<bool>("Edit"); // entry 0 renamed "0.txt"
        // Twelve rows: columns 0 to 2, both orders, with and without the rename.
        for (const int column : {0, 1, 2}) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                for (const bool edit : {false, true})
                    QTest::addRow("column %d, %s%s", column,
                                  order == Qt::AscendingOrder ? "ascending" : "descending",
                                  edit ? ", edited" : "")
                        << column << order << edit;
            }
        }
    }
    void Orders()
    {
        QFETCH(int, Column);
        QFETCH(Qt::SortOrder, Order);
        QFETCH(bool, Edit);
        TEntryListModel model;
        TwzCMB changed;
        QStringList names = StoredNames();
        // Renaming entry 0 from b.txt to 0.txt moves it in name order and ends its tie with entry
        // 5.
        if (Edit) {
            Renamed(changed, 0, u"0.txt"_s);
            names[0] = u"0.txt"_s;
        }
        model.SetArchive(Edit ? &changed : &FArchive);
        model.sort(Column, Order);
        const QList<int> want = Expected(Column, Order, names);
        QCOMPARE(EntriesShown(model), want);
        // RowOf must invert EntryAt for each shown entry.
        for (int row = 0; row < want.size(); ++row)
            QCOMPARE(model.RowOf(want[row]), row);

        // A filter keeps the order; index order comes back after it.
        model.SetFilter(u"t"_s);
        QList<int> filtered;
        // The reference keeps the sorted order and drops names without a t in either case, here
        // entries 3, 4 and 6.
        for (const int entry : want)
            if (names[entry].contains(u"t"_s, Qt::CaseInsensitive))
                filtered << entry;
        QCOMPARE(EntriesShown(model), filtered);
        model.SetFilter(QString());
        // SortByIndex returns to index order, which Expected gives for column -1.
        model.SortByIndex();
        QCOMPARE(EntriesShown(model), Expected(-1, Qt::AscendingOrder, names));
        // Entry numbers out of range, past the end or negative, have no row.
        QCOMPARE(model.RowOf(Rows.size()), -1);
        QCOMPARE(model.RowOf(-1), -1);
    }

    // Each text shows what it would alone, however it was reached: grown,
    // shrunk or changed, in index order or sorted, with an edited name.
    void FilterSteps_data()
    {
        QTest::addColumn<QStringList>("Steps");
        QTest::addColumn<int>("SortColumn"); // -1: index order
        QTest::newRow("typing and deleting")
            << QStringList{u"d"_s, u"do"_s, u"doc"_s, u"docs/"_s, u"doc"_s, u"d"_s, u""_s} << -1;
        QTest::newRow("wildcards grow and shrink")
            << QStringList{u"*"_s, u"*."_s, u"*.?"_s, u"*.?x"_s, u"*.?"_s, u"*"_s} << -1;
        QTest::newRow("sorted by size")
            << QStringList{u"t"_s, u"tx"_s, u"x"_s, u"xt"_s, u"x"_s, u"画"_s, u"画像"_s, u"画"_s}
            << 1;
        QTest::newRow("sorted by name, nothing then all")
            << QStringList{u"zz"_s, u"zzz"_s, u"z"_s, u"."_s} << 0;
    }
    void FilterSteps()
    {
        QFETCH(QStringList, Steps);
        QFETCH(int, SortColumn);
        TEntryListModel model;
        TwzCMB changed;
        // Entry 5, one of the two b.txt, becomes renamed.doc, so the filter must see the edited
        // name, not the stored one.
        Renamed(changed, 5, u"renamed.doc"_s);
        model.SetArchive(&changed);
        QStringList names = StoredNames();
        names[5] = u"renamed.doc"_s;
        // sort without an order argument sorts ascending, matching Expected below.
        if (SortColumn >= 0)
            model.sort(SortColumn);
        const QList<int> order = Expected(SortColumn, Qt::AscendingOrder, names);
        for (const QString &text : Steps) {
            model.SetFilter(text);
            // Each step's reference is built from scratch with TwzWildcard over the sorted order,
            // so it does not depend on the steps before it.
            TwzWildcard pattern = TwzWildcard::Containing(text);
            QList<int> want;
            for (const int entry : order)
                if (pattern.Matches(QStringView(names[entry])))
                    want << entry;
            QCOMPARE(EntriesShown(model), want);
            // Any non-empty text counts as filtering, even "*".
            QCOMPARE(model.Filtered(), !text.isEmpty());
        }
    }

    // A name edited in place is asked for as a rename; the model keeps no
    // name of its own, so the list shows what the archive holds.
    void EditAsksForARename()
    {
        TEntryListModel model;
        model.SetArchive(&FArchive);
        // Sorted by name, so the row and entry 3 can differ and the signal must carry the entry.
        model.sort(TEntryListModel::NameColumn);
        QSignalSpy asked(&model, &TEntryListModel::RenameAsked);
        const int row = model.RowOf(3);
        // setData succeeds, but only asks for the rename through RenameAsked.
        QVERIFY(model.setData(model.index(row), u"x.png"_s));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].value<qsizetype>(), qsizetype(3));
        QCOMPARE(asked[0][1].toString(), u"x.png"_s);
        // The caption still reads the archive's name.
        QCOMPARE(model.Caption(row), Rows[3].Name);
        // The same name again is no rename.
        QVERIFY(model.setData(model.index(row), Rows[3].Name));
        QCOMPARE(asked.size(), 1);
    }
};

// No widgets here, so QTEST_GUILESS_MAIN runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestTEntryListModel)
#include "tst_tentrylistmodel.moc"
