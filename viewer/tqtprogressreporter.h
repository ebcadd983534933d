#pragma once

#include "tprogressreporter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;

// A QProgressDialog over the window (owned by it, not modal), made and shown only
// once the work has lasted about half a second, so that quick work shows
// nothing. Calls are throttled: the dialog is updated and events are
// processed every 50 ms, not per item.
class TQtProgressReporter : public TProgressReporter
{
public:
    TQtProgressReporter(QWidget *Owner, qint64 ItemCount);
    ~TQtProgressReporter() override;

    bool Report(qint64 ItemsDone, qint64 BytesDone) override;
    void SetByteCount(qint64 Bytes) override { FByteCount = Bytes; }
    void SetItemCount(qint64 Items) override { FItemCount = Items; }
    void SetCurrentItem(const QString &Name) override { FCurrentItem = Name; }
    void SetLabel(const QString &Text) override { FLabel = Text; }
    QWidget *MessageOwner() const override;

    // "Entries: 12,345 / 100,000, 34.5 MiB", and " / 900.0 MiB" when the bytes in
    // all are known (ByteCount > 0); without the bytes for work that copies
    // none (ByteCount -1); "Files found: 12,345" while ItemCount is not
    // known (-1).
    static QString LabelText(qint64 ItemsDone, qint64 ItemCount, qint64 BytesDone,
                             qint64 ByteCount = 0);
    // Where the bar stands, 0 to BarRange: items and bytes weigh alike,
    // so that both many small items and one large one move it.
    static constexpr int BarRange = 10000;
    static int BarValue(qint64 ItemsDone, qint64 ItemCount, qint64 BytesDone, qint64 ByteCount);

private:
    void ShowDialog();

    QPointer<QWidget> FOwner;
    qint64 FItemCount;
    qint64 FByteCount = 0;
    QString FCurrentItem;
    QString FLabel;
    QElapsedTimer FStarted;
    qint64 FLastUpdate = 0;
    QPointer<QProgressDialog> FDialog;
    bool FCancelled = false;
};
