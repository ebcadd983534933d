#include "twriteouttexts.h"

#include <QLocale>

const QString TWriteOutTexts::NotWrittenSuffix = QStringLiteral("は正常に書き出せませんでした");
const QString TWriteOutTexts::FolderNotMadeSuffix =
    QStringLiteral("ディレクトリが作成できませんでした");

QString TWriteOutTexts::Count(qint64 Value)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(Value);
}

QString TWriteOutTexts::FailureReason(const TwzExtraction::TwzResult &Result, bool WithFolder)
{
    QString What;
    switch (Result.Status) {
    case TwzEntryStatus::UnsafeName:
        What = QStringLiteral("書き出し先の外を指すか、使えない文字を含む名前です");
        break;
    case TwzEntryStatus::FolderNotCreatable:
        What = WithFolder ? QStringLiteral("フォルダ %1 を作成できません").arg(Result.Folder)
                          : QStringLiteral("フォルダを作成できません");
        break;
    case TwzEntryStatus::FileNotCreatable:
        What = QStringLiteral("ファイルを作成できません");
        break;
    case TwzEntryStatus::Exists:
        What = QStringLiteral("同じ名前のものが既にあります");
        break;
    case TwzEntryStatus::EntryUnreadable:
        What = QStringLiteral("データファイルから読み取れません");
        break;
    case TwzEntryStatus::WriteError:
        What = QStringLiteral("書き込めません");
        break;
    case TwzEntryStatus::NotFound:
        What = QStringLiteral("この名前のエントリはありません");
        break;
    case TwzEntryStatus::Cancelled:
        What = QStringLiteral("中止しました");
        break;
    case TwzEntryStatus::Written:
    case TwzEntryStatus::Skipped:
        break;
    }
    if (Result.Reason.isEmpty())
        return What;
    return What.isEmpty() ? Result.Reason : QStringLiteral("%1 (%2)").arg(What, Result.Reason);
}

TFailureBox TWriteOutTexts::FailureBox(const TwzExtraction::TwzResult &Result, bool Choices)
{
    TFailureBox Box;
    Box.Plain = Result.Status == TwzEntryStatus::FolderNotCreatable;
    Box.Text = Box.Plain ? Result.Folder + FolderNotMadeSuffix : Result.Name + NotWrittenSuffix;
    Box.Detail = FailureReason(Result, false);
    Box.Choices = Choices;
    return Box;
}

QString TWriteOutTexts::Status(const TwzExtraction::TwzSummary &Summary, const QString &Folder)
{
    const QString Written = QStringLiteral("%1 件を %2 に書き出しました")
                                .arg(Count(Summary.Entries - Summary.Failed), Folder);
    if (Summary.Cancelled)
        return QStringLiteral("書き出しを中止しました (%1)").arg(Written);
    if (Summary.Failed > 0 && Summary.Failed == Summary.Entries)
        return QStringLiteral("%1 件を %2 に書き出せませんでした")
            .arg(Count(Summary.Failed), Folder);
    if (Summary.Failed > 0)
        return QStringLiteral("%1 (%2 件は書き出せませんでした)")
            .arg(Written, Count(Summary.Failed));
    return Written;
}
