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
    const QLocale Locale(QLocale::Japanese, QLocale::Japan);
    QString Text = QCoreApplication::translate("TQtProgressReporter", "Entries: %1 / %2, %3")
                       .arg(Locale.toString(ItemsDone), Locale.toString(ItemCount),
                            TwzSizeText::Of(BytesDone));
    if (ByteCount > 0)
        Text += QStringLiteral(" / ") + TwzSizeText::Of(ByteCount);
    return Text;
}

int TQtProgressReporter::BarValue(qint64 ItemsDone, qint64 ItemCount, qint64 BytesDone,
                                  qint64 ByteCount)
{
    const double Items = ItemCount > 0 ? qBound(0.0, double(ItemsDone) / ItemCount, 1.0) : 0;
    if (ByteCount <= 0)
        return int(Items * BarRange);
    const double Bytes = qBound(0.0, double(BytesDone) / ByteCount, 1.0);
    return int((Items + Bytes) / 2 * BarRange);
}

bool TQtProgressReporter::Report(qint64 ItemsDone, qint64 BytesDone)
{
    if (FCancelled)
        return false;
    const qint64 Now = FStarted.elapsed();
    if (Now - FLastUpdate < UpdateIntervalMs)
        return true;
    FLastUpdate = Now;

    if (!FDialog) {
        if (Now < ShowAfterMs) {
            // Keep the window painted; what the user does waits until the
            // dialog is up (or the work is done).
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        ShowDialog();
    }
    QString Label = LabelText(ItemsDone, FItemCount, BytesDone, FByteCount);
    if (!FCurrentItem.isEmpty()) {
        // A long name keeps its start and its end; the dialog keeps its width.
        const QFontMetrics Metrics(FDialog->font());
        Label += QLatin1Char('\n') +
                 Metrics.elidedText(FCurrentItem, Qt::ElideMiddle, FDialog->width() - 40);
    }
    FDialog->setLabelText(Label);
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
    auto *Dialog = new QProgressDialog(FOwner);
    Dialog->setObjectName(QStringLiteral("dlgProgress"));
    Dialog->setWindowTitle(TwzApplication::Title());
    // Not modal: a modal dialog would keep the window's close button from
    // reaching the window, which stops the work and closes. The window
    // keeps its own input away while the work runs.
    Dialog->setWindowModality(Qt::NonModal);
    Dialog->setCancelButtonText(QCoreApplication::translate("TQtProgressReporter", "Cancel"));
    // It stays up, at the end too, until the work returns and drops it.
    Dialog->setAutoReset(false);
    Dialog->setAutoClose(false);
    Dialog->setMinimumDuration(0);
    Dialog->setRange(0, BarRange);
    Dialog->setMinimumWidth(320);
    FDialog = Dialog;
    Dialog->show();
}
