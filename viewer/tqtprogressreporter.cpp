#include "tqtprogressreporter.h"

#include "twzapplication.h"
#include "twzsizetext.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QProgressDialog>

#include <limits>

namespace {

// Work shorter than this shows no dialog at all.
constexpr qint64 ShowAfterMs = 500;
// The dialog, and the window behind it, are brought up to date this often.
constexpr qint64 UpdateIntervalMs = 50;

} // namespace

TQtProgressReporter::TQtProgressReporter(QWidget *Owner, qint64 ItemCount)
    : FOwner(Owner), FItemCount(ItemCount)
{
    FStarted.start();
}

TQtProgressReporter::~TQtProgressReporter()
{
    delete FDialog.data();
}

QString TQtProgressReporter::LabelText(qint64 ItemsDone, qint64 ItemCount, qint64 BytesDone,
                                       qint64 ByteCount)
{
    // Grouped digits whatever the user's locale, as the other counts.
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    if (ItemCount < 0)
        return QCoreApplication::translate("TQtProgressReporter", "Files found: %1")
            .arg(locale.toString(ItemsDone));
    // Work that copies no bytes counts only its items.
    if (ByteCount < 0)
        return QCoreApplication::translate("TQtProgressReporter", "Entries: %1 / %2")
            .arg(locale.toString(ItemsDone), locale.toString(ItemCount));
    QString text = QCoreApplication::translate("TQtProgressReporter", "Entries: %1 / %2, %3")
                       .arg(locale.toString(ItemsDone), locale.toString(ItemCount),
                            TwzSizeText::Of(BytesDone));
    if (ByteCount > 0)
        text += QStringLiteral(" / ") + TwzSizeText::Of(ByteCount);
    return text;
}

int TQtProgressReporter::BarValue(qint64 ItemsDone, qint64 ItemCount, qint64 BytesDone,
                                  qint64 ByteCount)
{
    if (ItemCount < 0)
        return 0;
    const double items = ItemCount > 0 ? qBound(0.0, double(ItemsDone) / ItemCount, 1.0) : 0;
    if (ByteCount <= 0)
        return int(items * BarRange);
    const double bytes = qBound(0.0, double(BytesDone) / ByteCount, 1.0);
    return int((items + bytes) / 2 * BarRange);
}

bool TQtProgressReporter::Report(qint64 ItemsDone, qint64 BytesDone)
{
    if (FCancelled)
        return false;
    const qint64 now = FStarted.elapsed();
    if (now - FLastUpdate < UpdateIntervalMs)
        return true;
    FLastUpdate = now;

    if (!FDialog) {
        if (now < ShowAfterMs) {
            // Keep the window painted; what the user does waits until the
            // dialog is up (or the work is done).
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        ShowDialog();
    }
    QString label =
        FLabel.isEmpty() ? LabelText(ItemsDone, FItemCount, BytesDone, FByteCount) : FLabel;
    if (!FCurrentItem.isEmpty()) {
        // A long name keeps its start and its end; the dialog keeps its width.
        const QFontMetrics metrics(FDialog->font());
        label += QLatin1Char('\n') +
                 metrics.elidedText(FCurrentItem, Qt::ElideMiddle, FDialog->width() - 40);
    }
    FDialog->setLabelText(label);
    // No end known: the bar only shows that work goes on.
    FDialog->setRange(0, FItemCount < 0 ? 0 : BarRange);
    FDialog->setValue(BarValue(ItemsDone, FItemCount, BytesDone, FByteCount));
    // Also while one large item is copied, when the value stands still.
    QCoreApplication::processEvents();
    if (!FDialog || FDialog->wasCanceled())
        FCancelled = true;
    return !FCancelled;
}

QWidget *TQtProgressReporter::MessageOwner() const
{
    return FDialog && FDialog->isVisible() ? FDialog.data() : nullptr;
}

void TQtProgressReporter::ShowDialog()
{
    // Made only now, so that quick work never flashes a dialog, and so that
    // it cannot appear on its own timer behind a message box.
    auto *dialog = new QProgressDialog(FOwner);
    dialog->setObjectName(QStringLiteral("dlgProgress"));
    dialog->setWindowTitle(TwzApplication::Title());
    // Not modal: a modal dialog would keep the window's close button from
    // reaching the window, which stops the work and closes. The window
    // keeps its own input away while the work runs.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setCancelButtonText(QCoreApplication::translate("TQtProgressReporter", "Cancel"));
    // It stays up, at the end too, until the work returns and drops it.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    dialog->setRange(0, BarRange);
    dialog->setMinimumWidth(320);
    FDialog = dialog;
    dialog->show();
}
