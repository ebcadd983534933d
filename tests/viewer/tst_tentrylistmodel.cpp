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

QByteArray IndexText()
{
    QByteArray Text = "[BinaryCombineData]\r\ndata.bin\r\n\r\n";
    for (const TRow &Row : Rows)
        Text += '[' + Row.Name.toUtf8() + "]\r\n" + QByteArray::number(Row.Offset) + "\r\n" +
                QByteArray::number(Row.Size) + "\r\n\r\n";
    return Text;
}

QStringList StoredNames()
{
    QStringList Names;
    for (const TRow &Row : Rows)
        Names << Row.Name;
    return Names;
}

QList<int> EntriesShown(const TEntryListModel &Model)
{
    QList<int> Entries;
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Entries << int(Model.EntryAt(Row));
    return Entries;
}

} // namespace

class TestTEntryListModel : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    TwzCMB FArchive;

    // The archive with Entry renamed Name, as the window shows it before a save.
    void Renamed(TwzCMB &Into, qsizetype Entry, const QString &Name)
    {
        TwzEditJob Job;
        QCOMPARE(Job.Load(FDir.filePath(u"t.cmb"_s)), TwzEditJob::TwzStatus::Done);
        QVERIFY(Job.Rename(Entry, Name).Ok());
        TwzEntryStore Entries;
        QHash<qsizetype, QString> NewBytes;
        Job.Snapshot(Entries, NewBytes);
        Into.AdoptChanged(FArchive, std::move(Entries), std::move(NewBytes));
    }

    // The entries in Column's order, equal keys in index order; Names are
    // the captions.
    QList<int> Expected(int Column, Qt::SortOrder Order, const QStringList &Names) const
    {
        QList<int> Entries(Rows.size());
        std::iota(Entries.begin(), Entries.end(), 0);
        const auto Key = [&](int Entry, int Other) {
            if (Column < 0)
                return 0;
            if (Column == TEntryListModel::NameColumn)
                return TwzNameFold::Key(Names[Entry]).compare(TwzNameFold::Key(Names[Other]));
            const qint64 A =
                Column == TEntryListModel::SizeColumn ? Rows[Entry].Size : Rows[Entry].Offset;
            const qint64 B =
                Column == TEntryListModel::SizeColumn ? Rows[Other].Size : Rows[Other].Offset;
            return int((A > B) - (A < B));
        };
        std::stable_sort(Entries.begin(), Entries.end(), [&](int A, int B) {
            return Order == Qt::AscendingOrder ? Key(A, B) < 0 : Key(A, B) > 0;
        });
        return Entries;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!WriteIndexText(FDir.path(), u"t.cmb"_s, IndexText()).isEmpty());
        QVERIFY(FArchive.LoadIndex(FDir.filePath(u"t.cmb"_s)));
        QCOMPARE(FArchive.Count(), Rows.size());
    }

    void Orders_data()
    {
        QTest::addColumn<int>("Column");
        QTest::addColumn<Qt::SortOrder>("Order");
        QTest::addColumn<bool>("Edit"); // entry 0 renamed "0.txt"
        for (const int Column : {0, 1, 2}) {
            for (const Qt::SortOrder Order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                for (const bool Edit : {false, true})
                    QTest::addRow("column %d, %s%s", Column,
                                  Order == Qt::AscendingOrder ? "ascending" : "descending",
                                  Edit ? ", edited" : "")
                        << Column << Order << Edit;
            }
        }
    }
    void Orders()
    {
        QFETCH(int, Column);
        QFETCH(Qt::SortOrder, Order);
        QFETCH(bool, Edit);
        TEntryListModel Model;
        TwzCMB Changed;
        QStringList Names = StoredNames();
        if (Edit) {
            Renamed(Changed, 0, u"0.txt"_s);
            Names[0] = u"0.txt"_s;
        }
        Model.SetArchive(Edit ? &Changed : &FArchive);
        Model.sort(Column, Order);
        const QList<int> Want = Expected(Column, Order, Names);
        QCOMPARE(EntriesShown(Model), Want);
        for (int Row = 0; Row < Want.size(); ++Row)
            QCOMPARE(Model.RowOf(Want[Row]), Row);

        // A filter keeps the order; index order comes back after it.
        Model.SetFilter(u"t"_s);
        QList<int> Filtered;
        for (const int Entry : Want)
            if (Names[Entry].contains(u"t"_s, Qt::CaseInsensitive))
                Filtered << Entry;
        QCOMPARE(EntriesShown(Model), Filtered);
        Model.SetFilter(QString());
        Model.SortByIndex();
        QCOMPARE(EntriesShown(Model), Expected(-1, Qt::AscendingOrder, Names));
        QCOMPARE(Model.RowOf(Rows.size()), -1);
        QCOMPARE(Model.RowOf(-1), -1);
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
        TEntryListModel Model;
        TwzCMB Changed;
        Renamed(Changed, 5, u"renamed.doc"_s);
        Model.SetArchive(&Changed);
        QStringList Names = StoredNames();
        Names[5] = u"renamed.doc"_s;
        if (SortColumn >= 0)
            Model.sort(SortColumn);
        const QList<int> Order = Expected(SortColumn, Qt::AscendingOrder, Names);
        for (const QString &Text : Steps) {
            Model.SetFilter(Text);
            TwzWildcard Pattern = TwzWildcard::Containing(Text);
            QList<int> Want;
            for (const int Entry : Order)
                if (Pattern.Matches(QStringView(Names[Entry])))
                    Want << Entry;
            QCOMPARE(EntriesShown(Model), Want);
            QCOMPARE(Model.Filtered(), !Text.isEmpty());
        }
    }

    // A name edited in place is asked for as a rename; the model keeps no
    // name of its own, so the list shows what the archive holds.
    void EditAsksForARename()
    {
        TEntryListModel Model;
        Model.SetArchive(&FArchive);
        Model.sort(TEntryListModel::NameColumn);
        QSignalSpy Asked(&Model, &TEntryListModel::RenameAsked);
        const int Row = Model.RowOf(3);
        QVERIFY(Model.setData(Model.index(Row), u"x.png"_s));
        QCOMPARE(Asked.size(), 1);
        QCOMPARE(Asked[0][0].value<qsizetype>(), qsizetype(3));
        QCOMPARE(Asked[0][1].toString(), u"x.png"_s);
        QCOMPARE(Model.Caption(Row), Rows[3].Name);
        // The same name again is no rename.
        QVERIFY(Model.setData(Model.index(Row), Rows[3].Name));
        QCOMPARE(Asked.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTEntryListModel)
#include "tst_tentrylistmodel.moc"
