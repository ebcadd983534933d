/*
 * Runs the preview for one entry at a time. Each request gets a new sequence number, kept both in
 * FSequence and in the shared atomic FNewest, which the workers read as their Stop test. Request
 * either starts a job on the two-thread pool or leaves it as the one FPending, replacing any older
 * one. A finished job posts back to the window's thread; Apply drops results that are not the
 * newest, and the pending request starts next. ShowContent switches the stacked views to match
 * FContent, and resizes and encoding changes lead to Reload.
 */
#include "tpreviewpane.h"

#include "tpreviewdecoder.h"
#include "twzcmb.h"
#include "twzsizetext.h"
#include "ui_previewpane.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLocale>
#include <QStandardItemModel>

#include <exception>

namespace {

using TKind = TPreviewContent::TKind;

// "UTF-8  12,345 bytes", or what part is shown when the entry was cut.
QString SizeNote(const TPreviewContent &Content)
{
    // Shown below EntrySize means only the entry's head was decoded, so both amounts are named.
    if (Content.Shown < Content.EntrySize)
        return TPreviewPane::tr("First %1 shown (of %2)")
            .arg(TwzSizeText::Exact(Content.Shown), TwzSizeText::Bytes(Content.EntrySize));
    return TwzSizeText::Bytes(Content.EntrySize);
}

QString Info(const TPreviewContent &Content)
{
    switch (Content.Kind) {
    case TKind::Image:
        return TPreviewPane::tr("%1  %2 × %3 pixels")
            .arg(QString::fromLatin1(Content.Format.toUpper()))
            .arg(Content.PixelSize.width())
            .arg(Content.PixelSize.height());
    case TKind::Text:
        return TPreviewDecoder::EncodingName(Content.Encoding) + QStringLiteral("  ") +
               SizeNote(Content);
    case TKind::Binary: {
        QString info = TPreviewPane::tr("Hex dump") + QStringLiteral("  ") + SizeNote(Content);
        if (!Content.Reason.isEmpty())
            info += QStringLiteral("  ") + Content.Reason;
        return info;
    }
    // An error's reason is on its own page, so the info line stays empty.
    case TKind::Error:
    case TKind::None:
        break;
    }
    return QString();
}

} // namespace

TPreviewPane::TPreviewPane(QWidget *Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::frmPreviewPane>()),
      FNewest(std::make_shared<std::atomic<quint64>>(0))
{
    ui->setupUi(this);
    // One load, and one that is stopping: a small entry after a large one
    // does not wait for the large one to let go.
    FPool.setMaxThreadCount(2);
    FLoader = &TPreviewDecoder::Load;
    ui->hexPreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Encodings this system's converters lack stay in the box, unavailable.
    auto *items = qobject_cast<QStandardItemModel *>(ui->cbPreviewEncoding->model());
    for (TPreviewEncoding encoding :
         {TPreviewEncoding::Auto, TPreviewEncoding::ShiftJis, TPreviewEncoding::Utf8,
          TPreviewEncoding::Utf16Le, TPreviewEncoding::EucJp}) {
        ui->cbPreviewEncoding->addItem(TPreviewDecoder::EncodingName(encoding),
                                       static_cast<int>(encoding));
        // items is null when the box's model is not a QStandardItemModel; then no encoding is
        // disabled.
        if (!TPreviewDecoder::IsAvailable(encoding) && items) {
            QStandardItem *item = items->item(items->rowCount() - 1);
            item->setEnabled(false);
        }
    }
    Retranslate();
    connect(ui->cbPreviewEncoding, &QComboBox::activated, this, &TPreviewPane::EncodingChosen);

    FResizeTimer.setSingleShot(true);
    FResizeTimer.setInterval(150);
    connect(&FResizeTimer, &QTimer::timeout, this, &TPreviewPane::ImageBoxChanged);
}

TPreviewPane::~TPreviewPane()
{
    // A load still running gives up; its result is never delivered.
    FNewest->store(~quint64(0));
    FPool.waitForDone();
}

void TPreviewPane::SetArchive(const TwzCMB *Archive)
{
    FArchive = Archive;
    Clear();
}

void TPreviewPane::Clear()
{
    FIndex = -1;
    // A new sequence makes any running load stop and its result fail Apply's test.
    FNewest->store(++FSequence);
    FPending.reset();
    FContent = TPreviewContent();
    ui->lblPreviewName->clear();
    ShowContent(-1);
}

void TPreviewPane::ShowEntry(int Index)
{
    // Asking for the entry already shown does nothing; Reload goes to Request directly instead.
    if (Index == FIndex)
        return;
    if (Index < 0) {
        Clear();
        return;
    }
    Request(Index);
}

void TPreviewPane::Reload()
{
    if (FIndex >= 0)
        Request(FIndex);
}

void TPreviewPane::SetEncoding(TPreviewEncoding Encoding)
{
    ui->cbPreviewEncoding->setCurrentIndex(
        ui->cbPreviewEncoding->findData(static_cast<int>(Encoding)));
    if (Encoding == FEncoding)
        return;
    FEncoding = Encoding;
    // A picture does not depend on the encoding.
    if (FContent.Kind != TKind::Image)
        Reload();
}

void TPreviewPane::EncodingChosen()
{
    SetEncoding(static_cast<TPreviewEncoding>(ui->cbPreviewEncoding->currentData().toInt()));
    emit EncodingPicked();
}

void TPreviewPane::Request(int Index)
{
    // Reload passes the current index, so the old content stays on screen until the new result
    // replaces it.
    const bool moved = Index != FIndex;
    FIndex = Index;
    FNewest->store(++FSequence);
    if (moved) {
        // Nothing of the entry before stays under the new name.
        FContent = TPreviewContent();
        ShowContent(Index);
        ui->lblPreviewName->setText(
            FArchive && Index < FArchive->Count() ? FArchive->ItemName(Index) : QString());
    }
    TRequest request;
    request.Sequence = FSequence;
    request.Index = Index;
    request.Encoding = FEncoding;
    request.Box = ImageBox();
    if (FArchive)
        request.Range = TwzEntryReader::Range(*FArchive, Index);
    // The error goes through Apply with the current sequence, so it is shown at once, and any
    // waiting request is dropped.
    if (!FArchive || Index < 0 || Index >= FArchive->Count()) {
        FPending.reset();
        TPreviewContent failed;
        failed.Kind = TKind::Error;
        failed.Reason = FArchive ? request.Range.NoDataFileReason : tr("No archive is open");
        Apply(FSequence, Index, failed);
        return;
    }
    ui->lblPreviewInfo->setText(tr("Loading…"));
    FPending = std::move(request);
    // At most two jobs run; otherwise the request waits in FPending, where a later one overwrites
    // it, until Finished starts it.
    if (FRunning < FPool.maxThreadCount())
        StartPending();
}

void TPreviewPane::StartPending()
{
    if (!FPending)
        return;
    ++FRunning;
    TRequest request = std::move(*FPending);
    FPending.reset();
    // The job holds a copy of the request and its own references to FNewest and the loader, so a
    // later SetLoader does not reach a job already started. Stop turns true once a newer sequence
    // has been stored.
    FPool.start([this, request, newest = FNewest, loader = FLoader] {
        const quint64 sequence = request.Sequence;
        TPreviewContent content;
        try {
            content = loader(request.Range, request.Encoding, request.Box,
                             [&newest, sequence] { return newest->load() != sequence; });
        } catch (const std::exception &error) {
            content = TPreviewContent();
            content.Kind = TKind::Error;
            content.Reason = QString::fromLocal8Bit(error.what());
        }
        // Delivered on the window's thread; the pane waits for this job
        // before it goes, and a posted call dies with it.
        QMetaObject::invokeMethod(
            this,
            [this, sequence, index = request.Index, content = std::move(content)] {
                Finished(sequence, index, content);
            },
            Qt::QueuedConnection);
    });
}

void TPreviewPane::Finished(quint64 Sequence, int Index, const TPreviewContent &Content)
{
    // FRunning goes down even for a stale result, which frees a slot for the pending request.
    --FRunning;
    Apply(Sequence, Index, Content);
    StartPending();
}

bool TPreviewPane::Apply(quint64 Sequence, int Index, const TPreviewContent &Content)
{
    // Kind None is a stopped load; like a stale result it leaves the screen as it was.
    if (Sequence != FSequence || Content.Kind == TKind::None)
        return false;
    FContent = Content;
    ShowContent(Index);
    emit Shown(Index);
    return true;
}

void TPreviewPane::ShowContent(int Index)
{
    const TPreviewContent &content = FContent;
    switch (content.Kind) {
    case TKind::None:
        ui->stkPreview->setCurrentWidget(ui->pgPreviewEmpty);
        break;
    case TKind::Image:
        ui->imgPreview->SetImage(content.Image);
        ui->stkPreview->setCurrentWidget(ui->imgPreview);
        break;
    case TKind::Text:
        ui->txtPreview->SetLines(content.Text, content.LineStarts, content.LongestLine);
        ui->stkPreview->setCurrentWidget(ui->txtPreview);
        break;
    case TKind::Binary:
        ui->hexPreview->SetLines(content.Text, content.LineStarts, content.LongestLine);
        ui->stkPreview->setCurrentWidget(ui->hexPreview);
        break;
    case TKind::Error:
        ui->lblPreviewError->setText(tr("This entry cannot be read.\n%1").arg(content.Reason));
        ui->stkPreview->setCurrentWidget(ui->lblPreviewError);
        break;
    }
    // Views not on screen let go of what they held.
    if (content.Kind != TKind::Image)
        ui->imgPreview->SetImage(QImage());
    if (content.Kind != TKind::Text)
        ui->txtPreview->Clear();
    if (content.Kind != TKind::Binary)
        ui->hexPreview->Clear();
    // Index -1 comes from Clear, which has no name to show.
    if (Index < 0)
        ui->lblPreviewName->clear();
    ui->lblPreviewInfo->setText(Info(content));
}

void TPreviewPane::Retranslate()
{
    auto *items = qobject_cast<QStandardItemModel *>(ui->cbPreviewEncoding->model());
    for (int row = 0; row < ui->cbPreviewEncoding->count(); ++row) {
        const auto encoding =
            static_cast<TPreviewEncoding>(ui->cbPreviewEncoding->itemData(row).toInt());
        ui->cbPreviewEncoding->setItemText(row, TPreviewDecoder::EncodingName(encoding));
        if (items && !items->item(row)->isEnabled())
            items->item(row)->setToolTip(tr("Not available on this system"));
    }
}

void TPreviewPane::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    Retranslate();
    // A load on its way says so itself when it arrives.
    if (FRunning == 0 && !FPending)
        ShowContent(FIndex);
}

void TPreviewPane::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The timer restarts with each resize event, so ImageBoxChanged runs 150 ms after the last
    // one.
    if (FContent.Kind == TKind::Image)
        FResizeTimer.start();
}

void TPreviewPane::ImageBoxChanged()
{
    // Only a picture shown smaller than it is, with room to grow, is read again.
    const QSize box = ImageBox();
    const QSize shown = FContent.Image.size();
    const QSize whole = FContent.PixelSize;
    // shown != whole means the picture was scaled down. The box must exceed it by more than one
    // pixel both ways: a 1000 × 750 image is read again in a box grown to 1200 × 900, not in one
    // of 1200 × 751.
    if (FContent.Kind == TKind::Image && shown != whole &&
        (box.width() > shown.width() + 1 && box.height() > shown.height() + 1))
        Reload();
}

QSize TPreviewPane::ImageBox() const
{
    QSize box = ui->stkPreview->size();
    if (!isVisible() || box.width() < 16 || box.height() < 16)
        box = QSize(1024, 1024); // not laid out yet: a size that a pane is likely to have
    // Device pixels: 800 × 600 at a ratio of 1.5 gives 1200 × 900.
    return box * devicePixelRatioF();
}
