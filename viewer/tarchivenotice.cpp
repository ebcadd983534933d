/*
 * Builds the single notice the message bar shows for a newly opened archive. It checks, in order,
 * that the index yielded anything, that it names a data file, that the file opens, and that each
 * entry's span lies inside it. The first check that fails decides the problem and its sentence.
 */
#include "tarchivenotice.h"

#include "twriteouttexts.h"
#include "twzcmb.h"
#include "twzregularfile.h"

#include <QFileInfo>

TArchiveNotice TArchiveNotice::Of(const TwzCMB &Archive, const QString &IndexFileName)
{
    TArchiveNotice Notice;
    // Say sets both fields and returns a copy, so each early return carries exactly one problem
    // with its sentence.
    const auto Say = [&Notice](TProblem Problem, const QString &Text) {
        Notice.Problem = Problem;
        Notice.Text = Text;
        return Notice;
    };
    const QString DataFile = Archive.DataFileName();
    if (DataFile.isEmpty() && Archive.Count() == 0)
        return Say(TProblem::NotAnIndex,
                   QStringLiteral("%1 は cmb インデックスではありません").arg(IndexFileName));
    if (DataFile.isEmpty())
        return Say(TProblem::NoDataFile, QStringLiteral("データファイルの指定がありません"));
    // Nothing of an index without entries is read from its data file.
    if (Archive.Count() == 0)
        return Notice;

    TwzRegularFile Data;
    QString Why;
    if (!Data.Open(DataFile, &Why)) {
        if (!QFileInfo::exists(DataFile))
            return Say(TProblem::DataFileMissing,
                       QStringLiteral("データファイル %1 がありません").arg(DataFile));
        return Say(TProblem::DataFileUnusable,
                   QStringLiteral("データファイル %1 を読み取れません (%2)").arg(DataFile, Why));
    }
    const qint64 Size = Data.Size();
    qsizetype Outside = 0;
    for (qsizetype i = 0; i < Archive.Count(); ++i) {
        const qint64 Offset = Archive.ItemOffset(i);
        const qint64 Length = Archive.ItemSize(i);
        // Example: in a 100-byte data file, offset 90 with length 20 ends at 110 and counts as
        // outside, while offset 100 with length 0 ends at 100 and does not.
        if (Offset < 0 || Length < 0 || Offset + Length > Size)
            ++Outside;
    }
    if (Outside == 0)
        return Notice;
    return Say(TProblem::EntriesOutside,
               QStringLiteral("%1 件のエントリがデータファイルの外を指しています")
                   .arg(TWriteOutTexts::Count(Outside)));
}
